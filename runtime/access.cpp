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

// To a cookie, another port of this machine or a sister domain is the same site.
bool comesFromOtherOrigin(const Request& request) {
  const std::string site = request.header("Sec-Fetch-Site");
  return site == "cross-site" || site == "same-site";
}

// Over plain HTTP a browser names no site in Sec-Fetch-Site, and to a cookie another port of this host, or a
// sister host name, is the same site. Where the browser says where the request comes from, that must be here.
bool namesAnotherOrigin(const Request& request) {
  for (const char* header : {"Origin", "Referer"}) {
    const auto named = request.headers.find(header);
    if (named && (request.origin.empty() || originOf(*named) != request.origin)) return true;
  }
  return false;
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

// Without HTTPS only the referrer tells where a browser comes from. A link in a document that leads to
// another site, and is redirected back, arrives with both cookies and without one. Clients that are no
// browsers send none either, but do not ask to be upgraded.
bool hidesItsOrigin(const Request& request) {
  return request.header("Sec-Fetch-Site").empty() && !request.header("Upgrade-Insecure-Requests").empty() &&
         !referringPage(request).ends_with(".asp");
}

}  // namespace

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
  return session.isConfirmed() && !fetchesPartOfPage(request) && !comesFromOtherOrigin(request) &&
         !namesAnotherOrigin(request) && !comesFromDocumentBody(request);
}

Transaction Page::beginChange(SourceLine at) {
  if (!isDeliberate() || hidesItsOrigin(request)) {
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
