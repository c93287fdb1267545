// qsing.asp: the documents that some unit has still to sign for.
#include "pages/handlers.h"
#include "runtime/document_table.h"
#include "runtime/replies.h"

namespace vardello {

void OpenDocuments::body() {
  conn();
  if (ipDenied) endPage();
  css();

  head("签收中 公文列表");
  const DocumentList list = lists::stillOpen(dbConn);
  if (list.total == 0) alertAndBack(*this, "没有找到“签收中”的公文！");

  openFrame(Layout::Public);
  showList(*this, list,
           publicList({.pageFile = "qsing.asp",
                       .totalsLead = "共为您找到<b>[签收中]</b>的",
                       .go = GoButton::Go,
                       .tail = returnButton("search.asp")}));
  closeFrame();
}

}  // namespace vardello
