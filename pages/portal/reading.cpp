#include "pages/portal/reading.h"

#include "runtime/body_filter.h"
#include "runtime/controls.h"
#include "runtime/message_box.h"

namespace vardello {

Document wholeToShow(Page& page, std::int64_t id) {
  if (const auto bytes = documents::bodyBytes(page.dbConn, id)) makeRoomInAnswer(*bytes);
  return documents::whole(page.dbConn, id);
}

void requireRightToRead(Page& page, const DocumentSummary& document) {
  const Visitor visitor = page.visitor();
  if (documents::mayRead(page.dbConn, document, visitor)) return;
  if (!visitor.signedIn) {
    refuse(page, "涉密公文 >> [未登录]无权查看！",
           {.mark = "mi.gif",
            .reason = "[您未登录] 本公文涉密，您必须登录后查看！",
            .buttonAction = loadAction(Url("admin.asp"))});
  }
  refuse(page, "涉密公文 >> [已登录]无权查看！",
         {.mark = "mi.gif",
          .reason = html("[{}，您已登录]本公文涉密，您的所属单位无权查看！", visitor.unit),
          .explanation = html(R"(
下列单位有权查看：<br><font color="#000080">发文单位：</font>|{}|<br><font color="#000080">接收单位：</font>|{})",
                              document.sender, documents::whole(page.dbConn, document.id).receiverList),
          .buttonAction = kCloseWindow});
}

Html shownBody(const Document& document, WideContent wide) {
  const std::string_view style = wide == WideContent::Scrolls
                                     ? "contain:paint inline-size;overflow-x:auto;overflow-wrap:break-word"
                                     : "contain:paint;overflow-wrap:anywhere";
  return html(R"(<div style="{}">{}</div>)", style, Html::trusted(filterBody(document.body)));
}

}  // namespace vardello
