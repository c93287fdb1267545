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
  write(
      R"(<table width="850" border="0" align="center" cellpadding="0" cellspacing="0"><tr><td width="800">)");
  showLatest(*this, signedInList({.pageFile = "list.asp", .typeFilter = true}));
  write("</td></tr></table>\n");
  closeFrame([this] { PLOVA(*this); });
}

}  // namespace vardello
