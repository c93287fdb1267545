// The rows that the publishing form and the edit form have in common.
#pragma once

#include "records/documents.h"
#include "runtime/controls.h"
#include "runtime/page.h"

namespace vardello::document_form {

// For the page's head.
Html scripts();

Html table(const Html& rows);
Html labelledRow(std::string_view label, const Html& content);

// `chosen` is the document's own type, which is offered even when it has been deleted. Without one, the list
// begins with an empty choice.
Html typeRow(std::vector<ListedName> types, const Document* chosen);

Html titleRow(std::string_view field, std::string_view title, std::string_view colour);

// The hidden field that holds the body, and the editor that keeps it current. The field's text is shared
// markup (`BodyForm::FieldText`), or empty without it.
void writeEditor(Page& page, std::string_view field, std::shared_ptr<const SharedMarkup> text);

Html optionsTable(const DocumentOptions& options);
Html buttonTable(const Html& buttons);

}  // namespace vardello::document_form
