// Sign-in levels, and the guard against requests that the user did not mean to send.
#include <algorithm>

#include "platform/text.h"
#include "runtime/controls.h"
#include "runtime/message_box.h"
#include "runtime/page.h"
#include "runtime/replies.h"
#include "runtime/window.h"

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

// What keeps a request from being one that a rule acts on, in the order in which a refusal names it.
enum class Doubt {
  None,
  OtherOrigin,
  HiddenOrigin,
  NoPageNamed,
  WhatUsersWrote,
  NotAskedAsPage,
  NotConfirmed
};

// What a rule asks of a request before it acts on the strength of the visitor's sign-in.
struct Needs {
  bool ownPage;       // it comes from one of the site's own pages, which it names in Referer
  bool confirmation;  // it carries the session's second cookie
};
constexpr Needs kChange{.ownPage = true, .confirmation = true};
// See `GuardedSession::abandon`.
constexpr Needs kSignOut{.ownPage = false, .confirmation = false};

// The origin that the first of Origin and Referer names in place of the site's, as `originOf` writes it:
// empty when the header names none. Nothing when both name the site, or neither is sent.
std::optional<std::string> otherOrigin(const Request& request) {
  for (const char* header : {"Origin", "Referer"}) {
    const auto value = request.headers.find(header);
    if (!value) continue;
    std::string named = originOf(*value);
    if (request.origin.empty() || named != request.origin) return named;
  }
  return std::nullopt;
}

// A page that hides its address, or a browser set to send no Referer, names the origin of a form "null".
bool hidesItsOrigin(const Request& request) {
  return request.header("Sec-Fetch-Site").empty() && request.header("Origin") == "null";
}

// The one rule of which requests a change and a sign-out take, and the first thing that the request lacks.
Doubt doubtAbout(const Page& page, Needs needs) {
  const Request& request = page.request;
  const std::string path = referringPath(request);
  if (needs.ownPage) {
    const RequestSource source = page.source();
    if (source == RequestSource::Elsewhere) {
      return hidesItsOrigin(request) ? Doubt::HiddenOrigin : Doubt::OtherOrigin;
    }
    if (source == RequestSource::Nowhere || path.empty()) return Doubt::NoPageNamed;
  }
  if (showsWhatUsersWrote(path)) return Doubt::WhatUsersWrote;
  if (!askedAsPage(request)) return Doubt::NotAskedAsPage;
  if (needs.confirmation && !page.session.isConfirmed()) return Doubt::NotConfirmed;
  return Doubt::None;
}

constexpr std::string_view kTellTheAdministrator = "如果每次都出现这个提示，请告诉系统管理员：";

// What the refusal says of its cause, so that the user, or whoever wrote a script, knows what to change, and
// the administrator is asked only about what a setting of the browser, the network or the site causes.
Html causeOf(const Page& page, Doubt doubt) {
  const Request& request = page.request;
  switch (doubt) {
    case Doubt::OtherOrigin: {
      const std::string named = otherOrigin(request).value_or("");
      if (named.empty() || request.origin.empty() || !request.header("Sec-Fetch-Site").empty()) {
        return "原因：浏览器说这次操作来自另一个网站的页面，而不是本系统的页面。";
      }
      return html(
          "原因：浏览器说这次操作来自 {}，而不是本系统（{}）的页面。<br>"
          "{}如果这两个地址都是本系统的，请检查 vardello.ini 中的 HostNames 和 ProxyAddresses 设置。",
          named, request.origin, kTellTheAdministrator);
    }
    case Doubt::HiddenOrigin:
      return html(
          "原因：浏览器把这次操作的来源（Origin）写成了“null”，没有说明它来自哪个网站；"
          "隐藏自己地址的别的网站的页面也这样写，本系统无法分辨。<br>"
          "{}浏览器的设置，或者本系统前面的代理送来的 Referrer-Policy，让浏览器不发送“来源网址”"
          "（Referer），而本系统需要浏览器按默认方式发送它。",
          kTellTheAdministrator);
    case Doubt::NoPageNamed:
      return html(
          "原因：浏览器没有说明这次操作来自本系统的哪个页面：它没有发来“来源网址”（Referer），"
          "或者只发来了网站的地址。<br>"
          "{}浏览器或网络设备没有把“来源网址”发给本系统，而本系统要凭它确认操作是您在本系统的页面上做的。",
          kTellTheAdministrator);
    case Doubt::WhatUsersWrote:
      return "原因：这次操作来自显示用户所写内容的页面（公文、打印页、编辑器或附件），"
             "那里的链接和表单是写的人放进去的，不是本系统的。<br>"
             "请在本系统自己的页面上操作，例如菜单和列表里的链接和按钮。";
    case Doubt::NotAskedAsPage:
      return "原因：浏览器不是为了打开一个页面而发出这次请求的：请求的 Accept 中没有 text/html，"
             "或者它是预先加载，或者是页面自己加载的图片、样式表、脚本或框架。<br>"
             "请在本系统的页面上点击或提交。程序发出这样的请求时，请在 Accept 中写上 text/html。";
    case Doubt::NotConfirmed:
      return html(
          "原因：浏览器没有送回本系统在登录时交给它的确认 Cookie，别的网站的页面引起的请求就是这样的。<br>"
          "{}浏览器或网络设备没有把本系统的 Cookie 全部送回；请先重新登录再试。",
          kTellTheAdministrator);
    case Doubt::None: break;
  }
  return {};
}

// The button goes back, where the browser still holds the form as the user left it: a clerk who wrote a long
// document must not be led to think it lost.
[[noreturn]] void refuseChange(Page& page, const Html& title, const Html& reason, const Html& explanation) {
  page.response.status = Response::Status::Forbidden;
  page.response.clearBody();
  page.css();
  refuse(page, title,
         {.reason = reason, .explanation = explanation, .centred = true, .buttonAction = kGoBack});
}

// A form alone is worth keeping: what a link asks for the user can ask for again.
bool sentAForm(const Request& request) {
  const std::string type = lowerCase(request.header("Content-Type"));
  return type.starts_with("application/x-www-form-urlencoded") || type.starts_with("multipart/form-data");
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
  if (otherOrigin(request)) return RequestSource::Elsewhere;
  const bool named = request.headers.find("Origin") || request.headers.find("Referer");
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
  if (doubtAbout(page_, kSignOut) == Doubt::None) session_.abandon();
}

bool Page::holds(Level level) const {
  constexpr std::string_view kKeys[] = {key::admin, key::adminadmin, key::adminadminadmin};
  return session.isTrue(kKeys[static_cast<int>(level)]);
}

// A form that comes after its sign-in has ended, such as a document that took longer to write than the
// session lasts, is not led away to the sign-in page: the browser still holds what was typed on the page
// before, and keeps it there while the user signs in elsewhere. The notifier's window has no other window.
void Page::requireLevel(Level level, std::string_view signInPage) {
  if (holds(level)) return;
  if (!holds(Level::SignedIn) && sentAForm(request) && signInPage != kNotifierWindow.signInPage) {
    refuseChange(*this, "登录已结束", "登 录 已 结 束",
                 html("您的登录已经结束（长时间没有操作，或者已经退出），这次提交没有执行。<br>"
                      "您填写的内容还在原来的页面上。为了不丢失它，请不要关闭这个窗口，并按顺序：<br>"
                      "1. 在另一个窗口<a href=\"{}\" target=\"_blank\" rel=\"noopener\">重新登录</a>；<br>"
                      "2. 回到这里，按“确定”回到原来的页面；<br>"
                      "3. 再提交一次。",
                      Url(signInPage)));
  }
  redirect(*this, Url(signInPage));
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
bool Page::isDeliberate() const { return doubtAbout(*this, kChange) == Doubt::None; }

void Page::refuseAsNotDeliberate() {
  const Html explanation = html(
      "系统没有执行这次操作，什么也没有改动。<br>"
      "请按“确定”回到原来的页面，您填写的内容还在那里，然后再操作一次。<br>{}",
      causeOf(*this, doubtAbout(*this, kChange)));
  refuseChange(*this, "操作未执行", "操 作 未 执 行", explanation);
}

void Page::refuseSignOut() {
  refuseChange(*this, "退出登录", "未 退 出 登 录",
               html("您仍然登录着，系统没有让您退出。<br>{}<br>请用菜单中的“退出”按钮退出。",
                    causeOf(*this, doubtAbout(*this, kSignOut))));
}

Transaction Page::beginChange(SourceLine at) {
  if (!isDeliberate()) refuseAsNotDeliberate();
  if (request.queryFields.find(kUnansweredField)) {
    refuseChange(*this, "操作未执行", "操 作 未 执 行",
                 "这个链接要先回答提问才会执行，因此未作任何更改。<br>"
                 "请按“确定”回到原来的页面，在那里直接点击它，并在提问时按“确定”。");
  }
  return Transaction(dbConn, at);
}

}  // namespace vardello
