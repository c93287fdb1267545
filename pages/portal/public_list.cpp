// qtlist.asp: all documents, for any visitor.
#include "pages/handlers.h"
#include "runtime/document_table.h"

namespace vardello {

void PublicList::body() {
  css();
  conn();
  if (ipDenied) endPage();

  head("公文列表");
  openFrame(Layout::Public);
  showLatest(*this, publicList({.pageFile = "qtlist.asp", .typeFilter = true, .tail = signInButton()}));
  closeFrame();
}

}  // namespace vardello
