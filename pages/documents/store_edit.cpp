// edit_to.asp: stores a changed document.
#include "pages/documents/owner_rule.h"
#include "pages/documents/posted_document.h"
#include "pages/handlers.h"
#include "platform/text.h"
#include "runtime/numbers.h"
#include "runtime/replies.h"

namespace vardello {

void StoreEdit::body() {
  conn();
  if (ipDenied) endPage();
  requireLevel(Level::Publisher);

  // Begun before the right is checked, so that the document cannot pass to other hands between the
  // check and the update.
  auto change = beginChange();
  const DocumentSummary document = documents::summary(dbConn, wholeNumber(request.value("ID")));
  requireRightToEdit(*this, document);
  titleLine("修改公文");

  const std::string markup = request.form("nr");
  // Markup of nothing but blanks counts as empty, yet other markup is stored untrimmed.
  documents::setText(change, document.id,
                     postedText(*this, trim(request.value("bt")), markup, trim(markup).empty()));
  // `EditForm` sends "0" along with the options table. For a document that needs no signing there
  // is no table, and the stored options stay untouched.
  if (trim(request.value("fs")) == "0") {
    const DocumentOptions options = postedOptions(*this);
    // A field that is merely missing must not make a classified document public.
    if (trim(request.value("sm")).empty()) throw badValue();
    documents::setOptions(change, document.id, options);
  }
  PendingUpload upload(session);
  // An attachment that is there already is kept; replacing one goes through `RemoveAttachment`
  // first.
  if (!document.attachment) documents::setAttachment(change, document.id, upload.reference());
  change.commit();
  upload.consume();
  alertAndGo(*this, "修改成功！", Url("editlist.asp"));
}

}  // namespace vardello
