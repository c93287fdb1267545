/*
 * Answers a request by sending the browser elsewhere, through a redirect header or a small script.
 * The functions that take a page also end it, so nothing after a call to them runs; those that
 * return Html leave the page going.
 */
#include "runtime/replies.h"

namespace vardello {

void redirect(Page& page, const Url& target) {
  page.response.redirect(target.text());
  Page::endPage();
}

void alertAndGo(Page& page, std::string_view message, const Url& target, ReplyForm form) {
  page.write("{}", alertAndGoReply(message, target, form));
  Page::endPage();
}

void alertAndBack(Page& page, std::string_view message, ReplyForm form) {
  const ScriptString text(message);
  if (form == ReplyForm::Full) {
    page.write("<script language=javascript>{{window.alert('{}');window.history.go(-1);}}</script>", text);
  } else {
    page.write("<script>alert('{}');history.back();</Script>", text);
  }
  Page::endPage();
}

// Doubled braces come out as single ones in the script. The short form differs only in leaving out
// "window." before location.
Html alertAndGoReply(std::string_view message, const Url& target, ReplyForm form) {
  return html("<script language=javascript>{{window.alert('{}');{}location.href='{}';}}</script>",
              ScriptString(message), form == ReplyForm::Full ? "window." : "", ScriptString(target));
}

Html locationReply(const Url& target) {
  return html("<script language=javascript>{{location.href='{}';}}</script>\n", ScriptString(target));
}

}  // namespace vardello
