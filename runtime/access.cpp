// Sign-in levels, and the guard against requests that the user did not mean to send.
#include "platform/text.h"
#include "runtime/controls.h"
#include "runtime/message_box.h"
#include "runtime/page.h"
#include "runtime/replies.h"

namespace vardello {
namespace {

// A picture's address inside a document is fetched with all the reader's cookies. Browsers say what they
// fetch only over HTTPS, but what they accept they always say.
bool fetchesPartOfPage(const Request& request) {
  const std::string destination = request.header("Sec-Fetch-Dest");
  const bool isPage = destination.empty() || destination == "document" || destination == "empty";
  return !isPage || request.header("Accept").starts_with("image/") || !request.header("Sec-Purpose").empty();
}

// Like "/list.asp". Empty when the browser names no page: when it sends no Referer, or only the origin, as it
// does under a stricter referrer policy than its default.
std::string referringPath(const Request& request) {
  const std::string referrer = request.header("Referer");
  const auto scheme = referrer.find("://");
  if (scheme == std::string::npos) return {};
  const auto start = referrer.find_first_of("/?#", scheme + 3);
  if (start == std::string::npos) return {};
  const std::string path = referrer.substr(start, referrer.find_first_of("?#", start) - start);
  return path == "/" ? "" : path;
}

// What publishers write, and readers open with all their cookies, has no link that changes anything, so its
// author put it there: the pages that show a document's body, and the attachments, which a browser may show
// as pages of their own with their links. No link of ours spells a page's name with escapes, which could
// disguise one of them.
bool comesFromDocument(const std::string& path) {
  const std::string lower = lowerCase(path);
  const std::string page = lower.substr(lower.rfind('/') + 1);
  return page == "qtdisp.asp" || page == "print.asp" || lower.starts_with("/upfile/") ||
         lower.find('%') != std::string::npos;
}

[[noreturn]] void refuseChange(Page& page, const Html& explanation) {
  page.response.status = Response::Status::Forbidden;
  page.response.body.clear();
  page.css();
  refuse(page, "操作未执行",
         {.reason = "操 作 未 执 行",
          .explanation = explanation,
          .centred = true,
          .buttonAction = loadAction(Url("list.asp"))});
}

}  // namespace

// Over HTTPS, and on a loopback address, browsers say in Sec-Fetch-Site where a request comes from, and
// that is believed over the site's own idea of its origin, which a proxy that is not listed may hide. Over
// plain HTTP under a name they do not; then an Origin or a Referer must name the site. A browser names
// neither on a request that another site's script, style sheet or media element causes, and to a cookie
// another port of this host, or a sister host name, is the same site; so a request that names no origin is no
// page's.
RequestSource Page::source() const {
  const std::string site = request.header("Sec-Fetch-Site");
  if (site == "same-origin") return RequestSource::OwnPage;
  if (!site.empty()) return site == "none" ? RequestSource::Nowhere : RequestSource::Elsewhere;
  bool named = false;
  for (const char* header : {"Origin", "Referer"}) {
    const auto value = request.headers.find(header);
    if (!value) continue;
    if (request.origin.empty() || originOf(*value) != request.origin) return RequestSource::Elsewhere;
    named = true;
  }
  return named ? RequestSource::OwnPage : RequestSource::Nowhere;
}

bool GuardedSession::stores() const { return page_.source() == RequestSource::OwnPage; }

Session::Value GuardedSession::set(std::string_view key, Value value) {
  return stores() ? session_.set(key, std::move(value)) : session_.get(key);
}

void GuardedSession::renew(std::string_view account) {
  if (stores()) session_.renew(account);
}

void GuardedSession::setTimeout(std::chrono::minutes timeout) {
  if (stores()) session_.setTimeout(timeout);
}

bool Page::holds(Level level) const {
  constexpr std::string_view kKeys[] = {key::admin, key::adminadmin, key::adminadminadmin};
  return session.isTrue(kKeys[static_cast<int>(level)]);
}

void Page::requireLevel(Level level, std::string_view signInPage) {
  if (!holds(level)) redirect(*this, Url(signInPage));
}

Visitor Page::visitor() const {
  return {holds(Level::SignedIn), holds(Level::SuperAdministrator), session.text(key::user_name)};
}

// Which page a request comes from only the Referer tells, and only while it names the page; so a change needs
// it over HTTPS too, where Sec-Fetch-Site alone would vouch for a link in a document.
bool Page::isDeliberate() const {
  const std::string page = referringPath(request);
  return session.isConfirmed() && source() == RequestSource::OwnPage && !page.empty() &&
         !fetchesPartOfPage(request) && !comesFromDocument(page);
}

Transaction Page::beginChange(SourceLine at) {
  if (!isDeliberate()) {
    refuseChange(*this,
                 "该请求不是从本系统的页面发出的，因此未作任何更改。<br>"
                 "如果您是在本系统的页面上操作的，请检查浏览器是否在本站点内发送来源网址（Referer）："
                 "它不能被关闭，也不能只发送网站的地址。");
  }
  if (request.queryFields.find(kUnansweredField)) {
    refuseChange(*this,
                 "这个链接要先回答提问才会执行，因此未作任何更改。<br>"
                 "请在原来的页面上直接点击它，并在提问时按“确定”。");
  }
  return Transaction(dbConn, at);
}

}  // namespace vardello
