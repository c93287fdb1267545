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

// Like "list.asp". Empty when the browser names no page.
std::string referringPage(const Request& request) {
  const std::string referrer = lowerCase(request.header("Referer"));
  const std::string address = referrer.substr(0, referrer.find('?'));
  return address.substr(address.rfind('/') + 1);
}

// The pages that show a document's body have no link that changes anything, so its author put it there. No
// link of ours spells a page's name with escapes, which could disguise one of them.
bool comesFromDocumentBody(const Request& request) {
  const std::string page = referringPage(request);
  return page == "qtdisp.asp" || page == "print.asp" || page.find('%') != std::string::npos;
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

bool Page::isDeliberate() const {
  return session.isConfirmed() && source() == RequestSource::OwnPage && !fetchesPartOfPage(request) &&
         !comesFromDocumentBody(request);
}

Transaction Page::beginChange(SourceLine at) {
  if (!isDeliberate()) {
    response.status = Response::Status::Forbidden;
    response.body.clear();
    css();
    refuse(*this, "操作未执行",
           {.reason = "操 作 未 执 行",
            .explanation = "该请求不是从本系统的管理页面发出的，因此未作任何更改。",
            .centred = true,
            .buttonAction = loadAction(Url("list.asp"))});
  }
  return Transaction(dbConn, at);
}

}  // namespace vardello
