/*
 * Compares a document with the visitor through `documents::mayChange`, and either returns or ends
 * the page with a refusal. Callers need no result to test, but must call before they change
 * anything.
 */
#include "pages/documents/owner_rule.h"

#include "runtime/controls.h"
#include "runtime/message_box.h"

namespace vardello {
namespace {

void requireOwner(Page& page, const DocumentSummary& document, std::string_view deed, const Html& title,
                  const Html& buttonAction) {
  const Visitor visitor = page.visitor();
  if (documents::mayChange(document, visitor)) return;
  refuse(page, title,
         {.reason = html("[{}]本公文不属于您的所属单位，您无权{}其他单位的公文！", visitor.unit, deed),
          .explanation = html(R"(
下列条件不匹配：<br><font color="#000080">公文所属单位：</font>[{}]<br><font color="#000080">您的所属单位：</font>[{}])",
                              document.sender, visitor.unit),
          .buttonAction = buttonAction});
}

}  // namespace

void requireRightToEdit(Page& page, const DocumentSummary& document) {
  // Leads back to where the visitor came from, whereas a refused deletion leads to the maintenance
  // list.
  requireOwner(page, document, "修改", "修改公文 >> 无权修改！", kGoBack);
}

void requireRightToDelete(Page& page, const DocumentSummary& document) {
  requireOwner(page, document, "删除", {}, loadAction(Url("editlist.asp")));
}

}  // namespace vardello
