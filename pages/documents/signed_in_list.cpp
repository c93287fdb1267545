// list.asp: all documents, where an account lands after signing in.
#include "pages/followup/reminders.h"
#include "pages/handlers.h"
#include "runtime/document_table.h"

namespace vardello {

void SignedInList::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::SignedIn);

  head("公文列表");
  openFrame(Layout::TwoRows);
  showLatest(*this, signedInList({.pageFile = "list.asp", .typeFilter = true}));
  closeFrame([this] { PLOVA(*this); });
}

}  // namespace vardello
