// dele_gongwen.asp: deletes a document with its receipts and its attachment.
#include "pages/documents/owner_rule.h"
#include "pages/handlers.h"
#include "records/attachments.h"
#include "runtime/numbers.h"
#include "runtime/replies.h"

namespace vardello {

void DeleteDocument::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::Publisher);

  // Begun before the document is read, so that the right is checked on the same state from which
  // the document is then removed.
  auto change = beginChange();
  const DocumentSummary document = documents::summary(dbConn, wholeNumber(request.query("dele_id")));
  requireRightToDelete(*this, document);
  documents::remove(change, document.id);
  // Also the commit of the removal above. The attachment's name comes from the summary, which was
  // read while the document still existed.
  attachments::commitAndDiscard(change, server.folders.uploads(), document.attachment);
  redirect(*this, Url("editlist.asp"));
}

}  // namespace vardello
