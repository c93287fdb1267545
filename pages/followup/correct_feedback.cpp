// fkedit.asp: shows one feedback to the super administrator, and stores a correction of its text.
#include "pages/handlers.h"
#include "platform/text.h"
#include "records/receipts.h"
#include "runtime/document_table.h"
#include "runtime/list_text.h"
#include "runtime/numbers.h"
#include "runtime/replies.h"

namespace vardello {
namespace {

void correct(Page& page) {
  const std::string text = trim(page.request.value("nr"));
  if (text.empty()) alertAndBack(page, "请输入反馈内容！");
  const std::int64_t id = wholeNumber(page.request.value("ID"));
  auto change = page.beginChange();
  receipts::correctFeedback(change, id, text);
  change.commit();
  page.write("{}\n", alertAndGoReply("修改成功！", Url("fkedit.asp").with("ID", id)));
}

Html view(const Receipt& receipt) {
  const auto decision = [&](std::string_view doing) {
    return Url("fksh.asp").with("doing", doing).with("czid", receipt.id);
  };
  const Signature& signature = receipt.feedback.signature;
  return html(R"(
<form name="form1" method="post" action="fkedit.asp?doing=plxg">
<table width="850" border="0" align="center" cellpadding="0" cellspacing="1">
<tr bgcolor="#E7F8FF" class="unnamed142"><td height="30" align="center">
单位：{}　反馈人：{}　反馈时间：{}　反馈IP：{}　操作：<a href="{}" target="_blank">{}</a>&nbsp;&nbsp;{}&nbsp;&nbsp;{}
</td></tr>
<tr bgcolor="#A0E4FE"><td><textarea name="nr" style="width:850px;height:120px">
{}</textarea>{}</td></tr>
<tr bgcolor="#E7F8FF"><td height="36" align="center">{}</td></tr>
</table>
</form>
)",
              coloured(kRed, receipt.unit), coloured(kRed, signature.person),
              coloured(kRed, defaultText(signature.time)), coloured(kRed, signature.address),
              documentUrl(receipt.documentId), picture("ck.gif", "查看"),
              confirmedLink(decision("tg"), "确定要通过此反馈吗？\n\n通过请按确定，否则取消！",
                            picture("tg.gif", "通过")),
              confirmedLink(decision("pb"), "确定要屏蔽本反馈吗？\n\n屏蔽请按确定，否则取消！",
                            picture("pb.gif", "屏蔽")),
              receipt.feedback.text, hiddenInput("ID", std::to_string(receipt.id)),
              submitButton("Submit", "qrxg.gif", "确认修改"));
}

}  // namespace

void CorrectFeedback::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::SuperAdministrator);

  head("反馈审核");
  if (request.query("doing") == "plxg") correct(*this);
  openFrame(Layout::Wrapped);
  write("{}{}", spacer(100), view(receipts::withId(dbConn, wholeNumber(request.value("ID")))));
  closeFrame();
}

}  // namespace vardello
