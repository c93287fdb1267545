// editfj.asp: removes a document's attachment, and leads on to the upload of another.
#include "pages/documents/owner_rule.h"
#include "pages/documents/upload_form.h"
#include "pages/handlers.h"
#include "records/attachments.h"
#include "runtime/numbers.h"
#include "runtime/replies.h"

namespace vardello {

void RemoveAttachment::body() {
  conn();
  if (ipDenied) endPage();
  requireLevel(Level::Publisher);
  const auto id = request.queryFields.find("ID");
  // Without an id there is nothing to look up, so the page ends before a change is begun.
  if (!id) endPage();

  auto change = beginChange();
  const DocumentSummary document = documents::summary(dbConn, wholeNumber(*id));
  requireRightToEdit(*this, document);
  if (document.attachment) {
    // The document lets go of its reference first; the next call then commits and discards the
    // file.
    documents::setAttachment(change, document.id, std::nullopt);
    attachments::commitAndDiscard(change, server.folders.uploads(), document.attachment);
    // Forgets an upload still waiting from before, so that only one made from here on can become
    // the new attachment.
    session.set(key::up_file_name, std::string());
  }
  redirect(*this, uploadFormUrl(server.clock));
}

}  // namespace vardello
