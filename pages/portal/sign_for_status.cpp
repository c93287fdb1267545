// qtlooker.asp: which units have signed for a document. It shows nothing of the document itself, so it is
// open for classified ones too.
#include "pages/handlers.h"
#include "pages/portal/receipt_tables.h"
#include "runtime/controls.h"
#include "runtime/numbers.h"

namespace vardello {

void SignForStatus::body() {
  conn();
  if (ipDenied) endPage();
  css();

  head("查看签收情况");
  openFrame(Layout::Public);
  const DocumentSummary document = documents::summary(dbConn, wholeNumber(request.query("look_id")));
  const auto all = receipts::ofDocument(dbConn, document.id);
  const Html invitation = html(R"(<a href="{}" title="签收本公文">{}</a>)",
                               Url("qs.asp").with("look_id", document.id), coloured(kRed, "请签收"));
  write("{}{}", spacer(10), signForTable(all, {980, {"#ffffff", "#E7F8FF"}, invitation}));
  write(R"({0}<div align="center" class="unnamed142">{1}</div>{0})", spacer(15),
        signForSummary(all, server.clock.today()));
  applyCompletionRule(*this, document, all);
  closeFrame();
}

}  // namespace vardello
