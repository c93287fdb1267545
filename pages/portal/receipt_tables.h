// The tables that show, unit by unit, who has signed for a document and who has fed back.
#pragma once

#include <array>

#include "records/receipts.h"
#include "runtime/page.h"

namespace vardello {

// The backgrounds of the rows on a document's own page.
constexpr std::array<std::string_view, 2> kDocumentStripes = {"#F2F8FB", "#E7F8FF"};

struct SignForTableStyle {
  int width;
  std::array<std::string_view, 2> stripes;
  Html whenUnsigned;
};

// Each of `lastRows` fills a row beneath the units.
Html signForTable(const std::vector<Receipt>& receipts, const SignForTableStyle& style,
                  const std::vector<Html>& lastRows = {});

// The deadline, if there is one, and how many units have signed and how many have not.
Html signForSummary(const std::vector<Receipt>& receipts, Day today);

// There must be a receipt. A screened text is there only for the super administrator.
Html feedbackTable(const std::vector<Receipt>& receipts, Moment now, bool forSuperAdministrator,
                   const Html& lastRow);

// The completion rule: a document becomes complete when it is shown with no receipt left unsigned. Returns
// whether it is complete now.
bool applyCompletionRule(Page& page, const DocumentSummary& document, const std::vector<Receipt>& receipts);

}  // namespace vardello
