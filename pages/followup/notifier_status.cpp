// zxPLOVA.asp: what the notifier's window shows, and what the notifier polls.
//
// The notifier alerts when an answer holds both "本次" and "现有". So the first stands only in a signed-in
// unit's answer, and the second only when documents wait.
#include "pages/followup/reminders.h"
#include "pages/handlers.h"
#include "platform/text.h"
#include "records/document_lists.h"
#include "runtime/controls.h"
#include "runtime/window.h"

namespace vardello {
namespace {

// Reads the same in a browser, but cannot form the marker.
Html withoutMarker(std::string_view name) {
  const auto pieces = split(name, "现有");
  Html markup = html("{}", pieces.front());
  for (const auto piece : std::span(pieces).subspan(1)) markup.add("现&#26377;{}", piece);
  return markup;
}

}  // namespace

void NotifierStatus::body() {
  connon();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::SignedIn, kNotifierWindow.signInPage);

  write(R"(
<meta http-equiv="refresh" content="{0}">
<script>
// Counted from the clock, since the timers of a hidden window are slowed and may skip many ticks.
const due = Date.now() + {0} * 1000;
let ticking;
function dd() {{
  const left = Math.max(0, Math.ceil((due - Date.now()) / 1000));
  document.getElementById('c1').textContent = left;
  if (left === 0) clearInterval(ticking);
}}
addEventListener('load', () => {{ dd(); ticking = setInterval(dd, 1000); }});
document.addEventListener('visibilitychange', dd);
</script>
)",
        kRefreshSeconds);
  const std::string unit = session.text(key::user_name);
  const std::int64_t waiting = lists::waitingFor(dbConn, unit).total;
  dbConn.close();

  const Html notice = waiting == 0 ? Html("没有公文需要您签收！")
                                   : html(R"({}<br><br><a href="{}">{}</a>)", waitingNotice(waiting),
                                          kNotifierWindow.waitingList, picture("djck.gif", "点击查看"));
  // The middle row takes what is left of the height, 90 pixels, so a name of several lines needs no
  // scrolling.
  write(R"(
{}
{}
<tr><td height="25">{}&nbsp;{}，您好！</td></tr>
<tr><td align="center">{}</td></tr>
<tr><td height="105" align="center"><br>本次查询时间：{}<br><br>距下次查询还有(秒)<br><br><font id="c1" color="#ff0000" size="4"></font></td></tr>
</table>
{}</body>
)",
        kCompactBody, kCompactBox, picture("tdl.gif", ""), withoutMarker(unit), notice,
        dateTimeText(server.clock.now()), when(waiting > 0, kChime));
}

}  // namespace vardello
