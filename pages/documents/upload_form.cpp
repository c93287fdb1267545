// in_file.asp: the form in which a file to attach is chosen.
#include "pages/documents/upload_form.h"

#include "pages/handlers.h"
#include "records/attachments.h"
#include "runtime/controls.h"

namespace vardello {

Url uploadFormUrl(const Clock& clock) {
  return Url("in_file.asp").with("file_name", attachments::stamp(clock.now()));
}

std::string attachableKinds() { return fmt::to_string(fmt::join(attachments::kExtensions, "、")); }

void UploadForm::body() {
  css();
  requireLevel(Level::Publisher);

  head("添加附件");
  openFrame(Layout::Public);
  write(R"(
{}{}
<form name="form1" method="post" enctype="multipart/form-data" action="{}">
<input type="hidden" name="act" value="upload">
<table width="300" border="0" align="center" cellpadding="5" cellspacing="0" class="unnamed14">
<tr><td bgcolor="#A0E4FE" class="bk1" align="center"><b><font color="#ffffff">上传附件操作！！</font></b></td></tr>
<input type="hidden" name="filepath" value="upfile" class="tx">
<tr align="center"><td id="upid" bgcolor="#E7F8FF"><font color="#000080">文件: </font><input type="file" name="file1" class="tx1" style="width:200px;color:#000080"></td></tr>
<tr align="center"><td height="24" bgcolor="#ffffff">{}&nbsp;&nbsp;{}</td></tr>
</table>
</form>
<table width="100%" border="0">
<tr><td width="270"></td><td height="24" bgcolor="#E7F8FF" class="bk5" align="center" nowrap><font color="#000080">{}只能上传{}文件</font></td><td width="270"></td></tr>
<tr><td height="87"></td></tr>
</table>
)",
        spacer(88), styleBlock(".unnamed14 { font-size: 12px; }\n"),
        Url("upfile.asp").with("file_name", request.query("file_name")),
        submitButton("Submit", "tj.gif", "提交"), resetButton("Submit2", "cz.gif", "重置"),
        coloured(kRed, "注意："), coloured(kRed, fmt::format(" {} ", attachableKinds())));
  closeFrame();
}

}  // namespace vardello
