/*
 * Builds the box as markup, and wraps it in the page's header and footer for a page that shows
 * nothing else.
 */
#include "runtime/message_box.h"

namespace vardello {

Html messageBox(const MessageBox& box) {
  // Built even when there is no explanation; the condition below then drops the whole row, not
  // just its text.
  const Html explanation = html(R"(
<tr class="unnamed143b" bgcolor="#E7F8FF">
<td class="{}"{}>{}</td>
</tr>
)",
                                box.cellClass, when(box.centred, R"( align="center")"), box.explanation);
  // The class is used twice, so the values are numbered. The button's action is markup and goes in
  // unescaped: a double quote in it would end the onclick attribute.
  return html(R"(
<table border="0" width="100%" height="300">
<tr>
<td align="center">
<table border="0" width="500">
<tr class="unnamed14" bgcolor="#A0E4FE" height="30">
<td class="{0}" align="center"><img border=0 src=images/{1} style="vertical-align:middle" >&nbsp;{2}</td>
</tr>
{3}<tr bgcolor="#FFFFFF" height="30">
<td class="{0}" align="center"><input type="image" id=gb name=gb src="images/mqd.gif" style="vertical-align:middle" onclick="{4}"></td>
</tr>
</table>
</td></tr>
</table>
)",
              box.cellClass, box.mark, box.reason, when(!box.explanation.empty(), explanation),
              box.buttonAction);
}

void showBox(Page& page, const Html& title, const MessageBox& box) {
  if (!page.hasStyleBlock) page.css();
  if (!title.empty()) page.titleLine(title);
  page.top();
  page.write("{}", messageBox(box));
  page.bottom();
}

void refuse(Page& page, const Html& title, const MessageBox& box) {
  showBox(page, title, box);
  // Throws past the caller up to `I_init`; `routine` does not trap it on the way.
  Page::endPage();
}

}  // namespace vardello
