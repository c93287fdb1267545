// add.asp: the form in which a document is written.
#include "pages/documents/document_form.h"
#include "pages/documents/upload_form.h"
#include "pages/handlers.h"
#include "pages/signin/unit_picker.h"
#include "platform/text.h"

namespace vardello {
namespace {

using namespace document_form;

// Choosing a mode loads the page anew with `jsf` in the address, because the mode decides which
// sections the form has. The hidden `fs` carries it on to the page that stores the document, where
// "1" means that nobody has to sign.
Html modeRow(const std::string& mode) {
  return labelledRow("签收方式:", html(R"(
<select name="jsf" onchange="top.location.href=this.value">
{}{}</select>{})",
                                       option("add.asp?jsf=0", "默认方式", mode == "0"),
                                       option("add.asp?jsf=1", "无需签收", mode == "1"),
                                       hiddenInput("fs", mode == "1" ? "1" : "0")));
}

// Numbers the boxes from 1 as `bumeng1`, `bumeng2` and so on. `chosenReceivers` counts through the
// same names, and takes the value of a ticked box as the department's name.
Html departmentBoxes(const std::vector<ListedName>& departments) {
  constexpr int kPerLine = 7;
  Html boxes;
  int number = 0;
  for (const ListedName& department : departments) {
    boxes.add(
        R"(<input type="checkbox" name="bumeng{0}" id="bumeng{0}" value="{1}"><a href="{2}" target="_blank" title="查看{1}详细人员表" class="addcolor">{1}</a>　)",
        ++number, department.name, Url("list_bumeng.asp").with("bumeng", department.name));
    // The number was raised while the box was added, so the break follows the 7th, the 14th and so
    // on.
    if (number % kPerLine == 0) boxes += "<br>\n";
  }
  return boxes;
}

Html receiverSection(Page& page) {
  const auto departments = kDepartments.all(page.dbConn);
  // The upper bound for that count when the form comes back: 3 departments store 4.
  // `chosenReceivers` skips numbers without a ticked box, so a bound that is too high does no
  // harm.
  page.session.set(key::bumeng_count, std::int64_t{std::ssize(departments) + 1});
  // Offers three ways to name receivers: everyone, whole departments, or single units. Picking a
  // department in `bm` reloads `selectSpan` from `load.asp`, which narrows the units on offer. The
  // list `jieshou` starts empty and holds the units chosen one by one.
  return table(html(R"html(
<tr bgcolor="#A0E4FE"><td colspan="3" height="30" class="bk1" align="center"><font class="unnamed143a">选 择 接 收 方</font></td></tr>
<tr bgcolor="#E7F8FF" class="unnamed142"><td colspan="3" height="30" class="bk1"><label><input type="checkbox" name="userall" value="yes">所有人签收</label></td></tr>
<tr bgcolor="#E7F8FF" class="unnamed142"><td colspan="3" height="30" class="bk1">选定部门：{}</td></tr>
<tr bgcolor="#E7F8FF" class="unnamed142"><td colspan="3" height="30" class="bk1">选定人：</td></tr>
<tr bgcolor="#E7F8FF" align="center">
<td width="305" class="bk1"><span id="selectSpan" class="unnamed143">{}</span></td>
<td class="bk1"><table width="220" height="150" border="0">
<tr><td align="center">{}<br><select name="bm" autocomplete="off" style="width:150px" onchange="AJax('selectSpan','load.asp?bm='+escape(this.value))">
<option value="no"></option>
{}</select></td></tr>
<tr><td align="center">{}</td></tr>
<tr><td align="center">{} {}</td></tr>
</table></td>
<td width="305" class="bk1"><select name="jieshou" size="10" multiple style="width:300px"></select></td>
</tr>
)html",
                    departmentBoxes(departments),
                    unitPicker(accounts::possibleReceivers(page.dbConn, page.visitor().unit)),
                    picture("gl.gif", "按部门过滤"), nameOptions(departments),
                    actionButton("", "delall.gif", "全部移除", "delectall()"),
                    actionButton("ti", "add.gif", "添加", "tijiao()"),
                    actionButton("shan", "del.gif", "移除", "delect()")));
}

}  // namespace

void PublishingForm::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::Publisher);
  const std::string mode = trim(request.value("jsf"));
  // Any mode but "1" counts as the default one, also a missing or unknown one, in agreement with
  // `modeRow`.
  const bool needsSignFor = mode != "1";

  head("添加公文");
  write("<script src=\"images/xdr.js\"></script>\n{}", scripts());
  openFrame(Layout::Wrapped);
  // Enter in a text field presses a form's first button. A disabled one makes it do nothing, so that it
  // neither empties the chosen units nor publishes half a document.
  write(R"html(
{}<table width="850" border="0" cellpadding="0" cellspacing="0"><tr><td>
<form name="myform" method="post" action="add_to.asp?back=list.asp" onsubmit="return test()">
<input type="submit" disabled hidden>
{})html",
        spacer(18), table(modeRow(mode)));
  // Left out when nobody has to sign. `PublishDocument` accepts an empty choice of receivers just
  // in that case.
  if (needsSignFor) write("{}", receiverSection(*this));
  write("{}", table(html("{}{}", typeRow(kDocumentTypes.all(dbConn), nullptr), titleRow("title", "", ""))));
  writeEditor(*this, "text_all", nullptr);
  // Opens in a window of its own, so that the text written so far stays in this one. The uploaded
  // file's name waits in the session until the document is published.
  write("{}",
        table(labelledRow("添加附件:", html(R"(<a href="{}" target="_blank">{}</a>)",
                                            uploadFormUrl(server.clock), picture("tjfj.gif", "添加附件")))));
  if (needsSignFor) {
    write("{}", optionsTable({}));
  } else {
    // Stand for the options table. With `qsqy` and `fk` at "0", `postedOptions` asks for neither
    // days nor hours, which this form has no fields for.
    write("{}{}{}\n", hiddenInput("sm", "0"), hiddenInput("qsqy", "0"), hiddenInput("fk", "0"));
  }
  write("{}</form>\n</td></tr></table>\n",
        buttonTable(html("{}&nbsp;&nbsp;{}", submitButton("Submit", "tjgw.gif", "提交公文"),
                         resetButton("Submit2", "ct.gif", "重填"))));
  closeFrame();
}

}  // namespace vardello
