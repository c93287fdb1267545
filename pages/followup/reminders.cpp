#include "pages/followup/reminders.h"

#include "pages/followup/reminder_panel.js.h"
#include "records/document_lists.h"
#include "runtime/controls.h"

namespace vardello {

Html waitingNotice(std::int64_t count) {
  return html(R"(现有<font color="#ff0000">[{}]</font>篇公文，需要您签收！)", count);
}

void PLOVA(Page& page) {
  page.routine("PLOVAI_init", [&] {
    page.connon();
    if (page.ipDenied) Page::endPage();
    page.css();
    page.requireLevel(Level::SignedIn);

    const std::string unit = page.visitor().unit;
    const std::int64_t waiting = lists::waitingFor(page.dbConn, unit).total;
    page.dbConn.close();
    if (waiting == 0) return;

    page.write(R"html(
{}<div id="eMeng" style="position:absolute;top:0;left:0;width:200px;min-height:125px;border:1px solid #ffffff;background-color:#A0E4FE;z-index:99999;visibility:hidden">
<table width="100%" border="1" bordercolor="#ffffff" cellpadding="0" style="border-collapse:collapse">
<tr><td height="25" class="unnamed14">&nbsp;{} Tindrel提示您：</td><td width="45" align="center"><img src="images/Close.gif" alt="关闭" style="cursor:pointer" onclick="closeDiv()"></td></tr>
<tr><td height="100" colspan="2" class="unnamed14">&nbsp;{}，您好！<br><br>&nbsp;{}<div align="center" style="margin-top:6px"><a href="qsnolist.asp">{}</a></div></td></tr>
</table>
</div>
{})html",
               script(embedded::reminder_panel_js), picture("tdl.gif", ""), unit, waitingNotice(waiting),
               picture("djck.gif", "点击查看"), kChime);
  });
}

}  // namespace vardello
