// editlist.asp: the documents that the visitor may change, with the links that do so.
#include "pages/handlers.h"
#include "runtime/document_table.h"

namespace vardello {
namespace {

Html editLink(const DocumentRow& row) {
  return html(R"(<a href="{}">{}</a>)", Url("edit.asp").with("ID", row.document.id),
              picture("xg.gif", "修改"));
}

// The link names the wanted state and not a mere switch, so following it twice has the same result
// as once. `PinDocument` takes just `yes` as pinning.
Html pinLink(const DocumentRow& row) {
  const Url target = Url("zhiding.asp").with("zhiding_id", row.document.id);
  if (row.document.pinned) {
    return confirmedLink(target.with("doing", "no"), "您确定要取消本公文置顶吗？\n\n消顶请按确定，否则取消！",
                         picture("xd.gif", "消顶"));
  }
  return confirmedLink(target.with("doing", "yes"), "您确定要将本公文置顶吗？\n\n置顶请按确定，否则取消！",
                       picture("zd.gif", "置顶"));
}

Html deleteLink(const DocumentRow& row) {
  return confirmedLink(Url("dele_gongwen.asp").with("dele_id", row.document.id),
                       "确定要删除本公文吗？\n\n删除请按确定，否则取消！", picture("delete.gif", "删除"));
}

// The widths add up to 850 in both forms. The pin column takes 70, which the title gives up by
// going from 410 to 340, and so titles are cut at 17 instead of 25.
ListStyle maintenanceList(bool mayPin) {
  ListStyle style = signedInList({.pageFile = "editlist.asp", .typeFilter = true});
  style.titleCut = mayPin ? 17 : 25;
  style.columns = {{{"公文名称", mayPin ? "340" : "410"}, cell::markedTitle},
                   {{"公文类型", "80"}, cell::type},
                   {{"发文单位", "80"}, cell::sender},
                   {{"发文时间", "140"}, cell::time},
                   {{"修改", "70"}, editLink}};
  // Added before the delete column, which stays last either way.
  if (mayPin) style.columns.push_back({{"置顶", "70"}, pinLink});
  style.columns.push_back({{"删除", "70"}, deleteLink});
  return style;
}

}  // namespace

void MaintenanceList::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::Publisher);

  head("编辑公文");
  openFrame(Layout::TwoRows);
  const Visitor who = visitor();
  // A super administrator gets the documents of all units, and a publisher just those of the own
  // unit. This only narrows the list; the pages behind the links check the right again.
  showLatest(*this, maintenanceList(who.superAdministrator),
             who.superAdministrator ? std::nullopt : std::optional(who.unit), "没 有 您 添 加 的 公 文");
  closeFrame();
}

}  // namespace vardello
