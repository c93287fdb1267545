// delete_fujian.asp: deletes the attachment files that no document names.
#include "pages/handlers.h"
#include "records/attachments.h"
#include "runtime/controls.h"

namespace vardello {
namespace {

constexpr int kMostPerRun = 100;

Html runButton(std::string_view file, std::string_view label) {
  return actionButton("gb", file, label, loadAction(Url("delete_fujian.asp").with("doing", "delfj")));
}

// Returns how many files are gone.
int cleanUp(Page& page) {
  // Nothing is written to the database. But while this is held, no upload can arrive in a session and none
  // can pass from its session to a document, unseen in both.
  const auto change = page.beginChange();
  const auto folder = page.server.folders.uploads();
  int deleted = 0;
  for (const std::string& name : attachments::storedNames(folder)) {
    if (deleted == kMostPerRun) break;
    if (!documents::naming(page.dbConn, *attachments::referenceTo(name)).empty()) continue;
    if (page.server.anySessionHolds(key::up_file_name, name)) continue;
    if (page.routine("deleteonefile", [&] { attachments::deleteUnlessReadOnly(folder / name); })) ++deleted;
  }
  return deleted;
}

Html report(int deleted) {
  Html text = html(
      "<br><font class='unnamed142'>共清理了<font class='unnamed143'> {} </font>个无用文件</font><br><br>\n",
      deleted);
  if (deleted < kMostPerRun) return text.add("<font class='unnamed143'> 清 理 完 毕 ！</font><br><br>\n");
  return text.add(R"(
{}<br><br><font class='unnamed142'><font class='unnamed143'>注：</font>每次最多清理<font class='unnamed143'>{}</font>个文件，请<font class='unnamed143'>继续清理</font>！</font><br><br>
)",
                  runButton("jxql.gif", "继续清理"), kMostPerRun);
}

}  // namespace

void CleanUpAttachments::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::SuperAdministrator);

  head("清理附件");
  openFrame(Layout::Wrapped);
  write(R"(
{}<table width="500" height="30" border="0" align="center" cellspacing="1" class="unnamed12">
<tr bgcolor="#A0E4FE" class="unnamed14"><td width="100%" height="30" class="bk" align="center">清 理 附 件 </td></tr>
<tr bgcolor="#E7F8FF" class="unnamed12"><td height="30" class="bk" align="center">
)",
        spacer(100));
  write("{}", request.query("doing") == "delfj" ? report(cleanUp(*this)) : runButton("ksql.gif", "开始清理"));
  write("</td></tr>\n</table>\n");
  closeFrame();
}

}  // namespace vardello
