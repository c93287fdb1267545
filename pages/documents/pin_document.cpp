// zhiding.asp: pins a document to the head of the lists, or takes the pin off.
#include "pages/handlers.h"
#include "runtime/numbers.h"
#include "runtime/replies.h"

namespace vardello {

void PinDocument::body() {
  conn();
  if (ipDenied) endPage();
  requireLevel(Level::SuperAdministrator);

  auto change = beginChange();
  documents::setPinned(change, wholeNumber(request.query("zhiding_id")), request.query("doing") == "yes");
  change.commit();
  redirect(*this, Url("editlist.asp"));
}

}  // namespace vardello
