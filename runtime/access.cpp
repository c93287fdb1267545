// Sign-in levels, and the guard against requests that the user did not mean to send.
#include <algorithm>

#include "platform/text.h"
#include "runtime/controls.h"
#include "runtime/message_box.h"
#include "runtime/page.h"
#include "runtime/replies.h"

namespace vardello {
namespace {

// Whether the browser fetches the answer as a page to show, now or later: a link followed, a form sent, an
// address typed, a script's own move to another page, and a page fetched ahead. What a page loads by itself
// never is: pictures, style sheets and the addresses that styles and SVG name, fonts, scripts, media and
// frames. Over HTTPS and to loopback a browser says what it fetches in Sec-Fetch-Dest; elsewhere only what it
// accepts tells, and it names HTML for a page or a frame alone. A frame in what users wrote is never kept, so
// a frame there could load nothing of ours.
bool fetchedAsPage(const Request& request) {
  const std::string destination = request.header("Sec-Fetch-Dest");
  if (!destination.empty()) return destination == "document";
  const std::string accepted = request.header("Accept");
  for (const auto& type : split(accepted, ",")) {
    const std::string name = lowerCase(trim(type.substr(0, type.find(';'))));
    if (name == "text/html" || name == "application/xhtml+xml") return true;
  }
  return false;
}

// Whether the browser asked for the answer as a page to show now. Prefetching and prerendering ask as a page
// would, but say so.
bool askedAsPage(const Request& request) {
  for (const char* mark : {"Sec-Purpose", "Purpose", "X-Purpose", "X-Moz"}) {
    if (request.headers.find(mark)) return false;
  }
  return fetchedAsPage(request);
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

// Whether the page shows what users wrote, which readers open with all their cookies: the pages that show a
// document's body, the editor and its pages, in which a body is edited as it was stored, and the
// attachments, which a browser may show as pages of their own. Nothing that such a page loads or links to is
// the site's doing. No link of ours spells a page's name with escapes, which could disguise one of them.
bool showsWhatUsersWrote(const std::string& path) {
  const std::string lower = lowerCase(path);
  const std::string page = lower.substr(lower.rfind('/') + 1);
  return page == "qtdisp.asp" || page == "print.asp" || lower.starts_with("/editor/") ||
         lower.starts_with("/upfile/") || lower.find('%') != std::string::npos;
}

// The button goes back, where the browser still holds the form as the user left it: a clerk who wrote a long
// document must not be led to think it lost.
[[noreturn]] void refuseChange(Page& page, const Html& explanation) {
  page.response.status = Response::Status::Forbidden;
  page.response.clearBody();
  page.css();
  refuse(page, "操作未执行",
         {.reason = "操 作 未 执 行", .explanation = explanation, .centred = true, .buttonAction = kGoBack});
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

bool GuardedSession::stores() const { return page_.isOwnDoing(); }

Session::Value GuardedSession::set(std::string_view key, Value value) {
  return stores() ? session_.set(key, std::move(value)) : session_.get(key);
}

Session::Value GuardedSession::setIf(std::string_view key, const Value& expected, Value value) {
  return stores() ? session_.setIf(key, expected, std::move(value)) : session_.get(key);
}

void GuardedSession::renew(std::string_view account) {
  if (stores()) session_.renew(account);
}

void GuardedSession::setTimeout(std::chrono::minutes timeout) {
  if (stores()) session_.setTimeout(timeout);
}

void GuardedSession::keepAlive() {
  if (stores()) session_.keepAlive();
}

// A sign-out that a picture or a link in a document caused is not the reader's; one that a browser sends
// without naming its page is, since a browser that withholds the Referer must not leave a shared computer
// signed in, and a sign-out that another site forged costs no more than signing in again.
void GuardedSession::abandon() {
  if (askedAsPage(page_.request) && !showsWhatUsersWrote(referringPath(page_.request))) session_.abandon();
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

std::string Page::sourcePage() const {
  if (source() != RequestSource::OwnPage) return {};
  std::string page = referringPath(request);
  return showsWhatUsersWrote(page) ? "" : page;
}

bool Page::isOwnDoing() const { return !sourcePage().empty() && askedAsPage(request); }

bool Page::isFetchedAsPage() const { return fetchedAsPage(request); }

// A browser may withhold the Referer, or cut it to the origin, for what a page loads by itself, and is then
// taken at its word that no other site's page asked for it.
bool Page::mayComeFrom(std::initializer_list<std::string_view> pages) const {
  if (source() == RequestSource::Elsewhere) return false;
  const std::string page = lowerCase(referringPath(request));
  return page.empty() || std::ranges::find(pages, std::string_view(page).substr(1)) != pages.end();
}

// Which page a request comes from only the Referer tells, and only while it names the page; so a change needs
// it over HTTPS too, where Sec-Fetch-Site alone would vouch for a link in a document.
bool Page::isDeliberate() const {
  return session.isConfirmed() && !sourcePage().empty() && askedAsPage(request);
}

void Page::refuseAsNotDeliberate() {
  refuseChange(*this,
               "系统没有执行这次操作，什么也没有改动。<br>"
               "请按“确定”回到原来的页面，您填写的内容还在那里，然后再操作一次。<br>"
               "如果每次都出现这个提示，请告诉系统管理员：浏览器或网络设备没有把“来源网址”"
               "（Referer）发给本系统，而本系统要凭它确认操作是您在本系统的页面上做的。");
}

Transaction Page::beginChange(SourceLine at) {
  if (!isDeliberate()) refuseAsNotDeliberate();
  if (request.queryFields.find(kUnansweredField)) {
    refuseChange(*this,
                 "这个链接要先回答提问才会执行，因此未作任何更改。<br>"
                 "请按“确定”回到原来的页面，在那里直接点击它，并在提问时按“确定”。");
  }
  return Transaction(dbConn, at);
}

}  // namespace vardello
