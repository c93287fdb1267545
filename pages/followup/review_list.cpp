// fkshlist.asp: the feedback that waits for the super administrator's decision.
#include "pages/handlers.h"
#include "records/receipts.h"
#include "runtime/document_table.h"
#include "runtime/list_text.h"

namespace vardello {
namespace {

constexpr std::int64_t kPageSize = 20;
constexpr std::size_t kTextCut = 27;
constexpr Heading kHeadings[] = {{"反馈内容", "370"}, {"单 位", "130"},  {"反馈人", "70"},
                                 {"反馈时间", "120"}, {"反馈IP", "100"}, {"操 作", "70"}};

void showcontent(Page& page, Slice slice) {
  page.write("<br>\n<table width=\"850\" border=\"0\" align=\"center\" cellspacing=\"1\">\n{}",
             headingRow(kHeadings, "bk1"));
  std::size_t index = 0;
  for (const Receipt& receipt : receipts::awaitingReview(page.dbConn, slice)) {
    const Signature& signature = receipt.feedback.signature;
    page.write("{}",
               listRow(index++,
                       {documentLink(receipt.documentId, receipt.feedback.text, kTextCut),
                        html("{}", receipt.unit), html("{}", signature.person),
                        html("<nobr>{}</nobr>", defaultText(signature.time)), html("{}", signature.address),
                        html(R"(<a href="{}">{}</a>)", Url("fkedit.asp").with("ID", receipt.id),
                             picture("sh.gif", "审核"))},
                       FirstCell::Left));
  }
  page.write("</table>\n");
}

void showAwaitingReview(Page& page) {
  const Paging paging(page.request.value("page"), receipts::countAwaitingReview(page.dbConn), kPageSize);
  if (paging.total == 0) {
    page.write(R"(
<table width="850" border="0"><tr><td height="400" align="center" class="unnamed143">没 有 反 馈 需 要 审 核 ！</td></tr></table>
)");
    return;
  }
  page.routine("showcontent", [&] { showcontent(page, paging.slice()); });
  showpage(page, paging, {.pageFile = "fkshlist.asp", .counted = "条反馈", .go = GoButton::PostingGoto});
}

}  // namespace

void ReviewList::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::SuperAdministrator);

  head("反馈列表");
  openFrame(Layout::TwoRows);
  routine("I_init", [this] { showAwaitingReview(*this); });
  closeFrame();
}

}  // namespace vardello
