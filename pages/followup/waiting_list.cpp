// qsnolist.asp and zxqsno.asp: the documents that the signed-in unit has still to sign for.
#include "pages/followup/reminders.h"
#include "pages/handlers.h"
#include "runtime/document_table.h"
#include "runtime/replies.h"
#include "runtime/window.h"

namespace vardello {
namespace {

Html actionLink(std::string_view target, const DocumentRow& row, std::string_view tooltip, const Html& text) {
  return html(R"(<a href="{}" title="{}">{}</a>)", Url(target).with("look_id", row.document.id), tooltip,
              text);
}

Html stopLink(std::string_view target, const DocumentRow& row) {
  return actionLink(target, row, "取消Tindrel提示", html("<nobr>{}</nobr>", coloured(kRed, "取消提示")));
}

ListStyle browserList() {
  ListStyle style = publicList({.pageFile = kBrowserWindow.waitingList,
                                .totalsLead = " 共为您找到 <b>[签收中]</b> 的 ",
                                .go = GoButton::Go,
                                .tail = returnButton(kBrowserWindow.homePage)});
  style.titleCut = 20;
  style.columns.front().heading.width = "360";
  style.columns.resize(4);  // as far as the time of publication
  style.columns.insert(
      style.columns.end(),
      {{{"状 态", "90"}, [](const DocumentRow&) { return coloured("#FF0000", "未签收"); }},
       {{"签 收", "90"},
        [](const DocumentRow& row) {
          return actionLink("qs.asp", row, "签收本公文", coloured(kGreen, "现在签收"));
        }},
       {{"操 作", "90"}, [](const DocumentRow& row) { return stopLink("PLOVA_no.asp", row); }}});
  return style;
}

ListStyle notifierList() {
  return {
      .width = 270,
      .pageSize = 5,
      .titleCut = 15,
      .columns = {{{"公 文 名 称", "215"}, cell::plainTitle},
                  {{"操 作", "55"}, [](const DocumentRow& row) { return stopLink("zxPLOVA_no.asp", row); }}},
      .pager = {.pageFile = kNotifierWindow.waitingList,
                .go = GoButton::None,
                .tail = html(R"( <a href="{}"><b>[返回]</b></a>)", kNotifierWindow.homePage)}};
}

// Ends the page when nothing waits.
DocumentList requireWaiting(Page& page, const Window& window) {
  DocumentList list = lists::waitingFor(page.dbConn, page.visitor().unit);
  if (list.total == 0) alertAndGo(page, "您没有公文需要签收！", Url(window.homePage));
  return list;
}

}  // namespace

void WaitingList::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::SignedIn);

  head(html("[{} ，Tindrel提示您下列公文需您签收！] 公文列表", visitor().unit));
  const DocumentList list = requireWaiting(*this, kBrowserWindow);
  openFrame(Layout::Public);
  showList(*this, list, browserList());
  closeFrame();
}

void CompactWaitingList::body() {
  connon();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::SignedIn, kNotifierWindow.signInPage);

  write("<html>\n<head>\n<meta http-equiv=\"refresh\" content=\"{};url={}\">\n", kRefreshSeconds,
        kNotifierWindow.homePage);
  const DocumentList list = requireWaiting(*this, kNotifierWindow);
  write("</head>\n{}\n<div style=\"width:270px\">\n", kCompactBody);
  showList(*this, list, notifierList());
  write("</div>\n</body>\n</html>\n");
}

}  // namespace vardello
