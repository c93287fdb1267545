/*
 * Decides whether a visitor may read a document and writes the body of one that has passed.
 * writeBody takes a ReadableDocument, which requireRightToRead returns once readable() has
 * admitted the visitor, so the test comes before the content.
 */
#include "pages/portal/reading.h"

#include "runtime/controls.h"
#include "runtime/message_box.h"

namespace vardello {

ReadableDocument requireRightToRead(Page& page, const DocumentSummary& document) {
  if (auto admitted = readable(page, document)) return std::move(*admitted);
  const Visitor visitor = page.visitor();
  // Neither refusal may return: a visitor without a sign-in would run on into the second one, and
  // the function would end without a value.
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
                              document.sender, documents::receiverList(page.dbConn, document.id)),
          .buttonAction = kCloseWindow});
}

void writeBody(Page& page, const ReadableDocument& document, WideContent wide) {
  // With inline-size containment a wide table does not stretch the page and scrolls inside the
  // block. Without it the content's width counts in the layout.
  const std::string_view style = wide == WideContent::Scrolls
                                     ? "contain:paint inline-size;overflow-x:auto;overflow-wrap:break-word"
                                     : "contain:paint;overflow-wrap:anywhere";
  auto body = sharedBody(page, document, BodyForm::Filtered);
  page.write(R"(<div style="{}">)", style);
  page.response.appendShared(std::move(body));
  page.write("</div>");
}

}  // namespace vardello
