// qtdisp.asp: one document, with who has signed for it and what they fed back.
#include "pages/handlers.h"
#include "pages/portal/reading.h"
#include "pages/portal/receipt_tables.h"
#include "pages/portal/submission.h"
#include "records/attachments.h"
#include "runtime/credentials_box.h"
#include "runtime/list_text.h"
#include "runtime/numbers.h"

namespace vardello {
namespace {

Html attachmentRow(const std::optional<std::string>& reference) {
  if (!reference) return {};
  return html(R"(
<tr><td class="unnamed12" style="padding-top:8px"><b><font color="#000080">本公文含有附件：</font></b><a href="{}" target="_blank" title="本公文含有附件">{}</a><br>
<font color="#ff0000">请右击，选“目标另存为…”把附件下载到自己的硬盘上再打开。</font></td></tr>
)",
              Url(*reference), attachments::shownName(*reference));
}

// The body between them is the one that every reader of the document is sent.
void writeDocumentBlock(Page& page, const ReadableDocument& readable) {
  const DocumentSummary& document = readable.summary();
  page.write(R"(
<table width="970" border="0" align="center" cellpadding="0" cellspacing="0" bgcolor="#ffffff">
<tr><td>
<table width="90%" border="0" align="center" cellpadding="0" cellspacing="0">
<tr><td height="50"></td></tr>
<tr><td align="center" class="unnamed24" style="overflow-wrap:anywhere">{}</td></tr>
<tr><td height="15"></td></tr>
<tr><td align="center" class="unnamed12">公文类型：[{}]&nbsp;&nbsp;&nbsp;发文单位：{}&nbsp;&nbsp;&nbsp;发文日期/时间：{}&nbsp;{}</td></tr>
<tr><td align="center"><img src="images/htwjhongxian.jpg" width="870" height="26" alt=""></td></tr>
<tr><td height="300" valign="top" class="unnamed181">)",
             document.title, document.typeName, document.sender, FormatDate(document.published, 2),
             timeText(document.published));
  writeBody(page, readable, WideContent::Scrolls);
  page.write(R"(</td></tr>
<tr><td height="8"></td></tr>
<tr><td align="center"><img src="images/htwjhuixian.gif" width="870" height="2" alt=""></td></tr>
{}<tr><td height="10"></td></tr>
<tr><td align="right"><a href="{}">{}</a></td></tr>
<tr><td height="20"></td></tr>
</table>
</td></tr>
</table>
)",
             attachmentRow(document.attachment), Url("Print.asp").with("disp_id", document.id),
             picture("Printa.gif", "打印"));
}

Html bar(std::string_view file, std::string_view tooltip) {
  return html(R"(
<table width="970" border="0" align="center" cellspacing="0"><tr><td height="30" bgcolor="#A0E4FE" class="bk1" align="center"><img src="images/{0}" alt="{1}" title="{1}" align="absmiddle"></td></tr></table>)",
              file, tooltip);
}

Html unitFields(std::int64_t documentId, std::string_view personField, const Html& submit) {
  return html("{}用户名：{} 密码：{} {}：{} {}", documentField(documentId), credentialField("用户名"),
              credentialField("密码", "password"), personField,
              credentialField(personField, "text", kChineseOnly), submit);
}

Html signForForm(std::int64_t documentId) {
  return html(
      R"html(<form name="form1" method="post" action="qsto.asp?tz=qt" onsubmit="return form_check(this)" style="margin:0">{}</form>)html",
      unitFields(documentId, "签收人", submitButton("btnEnter", "aqs.gif", "签收")));
}

Html feedbackForm(std::int64_t documentId) {
  return html(R"html(
<form name="formfk" method="post" action="fk.asp" onsubmit="return formfk_check(this)" style="margin:6px 0">{}<br>
<textarea name="反馈内容" style="width:950px;height:80px;margin-top:6px"></textarea>
</form>)html",
              unitFields(documentId, "反馈人", submitButton("btnEnter", "fk.gif", "反馈")));
}

void writeSections(Page& page, const DocumentSummary& document) {
  const auto all = receipts::ofDocument(page.dbConn, document.id);
  const Moment now = page.server.clock.now();

  const Html formOrEnd = applyCompletionRule(page, document, all)
                             ? html("<b>{}</b>", coloured(kGreen, "签收完毕"))
                             : signForForm(document.id);
  page.write("{}{}{}", spacer(10), foldingScript(),
             foldedBlock(1, bar("qtqs.gif", "签收详情[展开/收缩]"),
                         signForTable(all, {970, kDocumentStripes, coloured(kRed, "未签收")},
                                      {signForSummary(all, dayOf(now)), formOrEnd})));

  if (!all.empty() && all.front().terms.asksFeedback) {
    page.write("{}{}", spacer(10),
               foldedBlock(2, bar("qtfk.gif", "反馈详情[展开/收缩]"),
                           feedbackTable(all, now, page.holds(Level::SuperAdministrator),
                                         feedbackForm(document.id))));
  }
  page.write("{}", spacer(15));
}

}  // namespace

void DisplayDocument::body() {
  conn();
  if (ipDenied) endPage();
  css();

  const std::int64_t id = wholeNumber(request.queryFields.find("disp_id").value_or("0"));
  session.set(key::look_id, id);
  const ReadableDocument readable = requireRightToRead(*this, documents::summary(dbConn, id));
  const DocumentSummary& document = readable.summary();

  write("{}{}{}", signForCheck(), feedbackCheck(), kInputFilterScript);
  head(html("[{}] >> {}", document.typeName, document.title));
  openFrame(Layout::Public);
  writeDocumentBlock(*this, readable);
  if (document.needsSignFor) writeSections(*this, document);
  closeFrame();
}

}  // namespace vardello
