#pragma once

#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/database.h"
#include "platform/page_component.h"
#include "records/documents.h"
#include "runtime/html.h"
#include "runtime/password_guard.h"
#include "runtime/session_keys.h"

namespace vardello {

// The sign-in levels. Each includes those before it.
enum class Level { SignedIn, Publisher, SuperAdministrator };

// Where a request comes from: a page of this site; no page at all, as typed into the address bar, opened from
// outside the browser or sent by a client that names none; or a page of another origin.
enum class RequestSource { OwnPage, Nowhere, Elsewhere };

// How a page's content stands between the header and the footer. All but `Public` have the menu beside it.
enum class Layout { Public, Wrapped, WrappedCentred, Bare, TwoRows };

// How a page spells the tags of its document. The sign-in and sign-for pages write theirs in capitals, and
// their body's margins as attributes; browsers read both as they read the others.
enum class Tags { Lower, Capitals };

// What a few pages write differently around their content.
struct FrameDetails {
  Html form;        // the opening tag of a form that encloses the header as well as the content
  Html headerCell;  // attributes of the header's cell
  Html menuCell;    // the size of the menu's cell; the menu's own table keeps the column 140 pixels wide
};

// Ends the page at once with what it has written. It is no `std::exception`, so only `I_init` catches it.
struct EndPageSignal {};

// What the pages keep from one request to the next. The page component owns it; it is safe across threads.
struct SiteStores {
  Database& database;
  PasswordGuard& passwordGuard;
};

class Page;

// The visitor's session as a page may change it. Only what the user did on one of the site's own pages
// stores anything in it, renews it or keeps it alive (`Page::isOwnDoing`); anything else, a page of
// another site or something that a document loads by itself, could otherwise choose the document that a
// sign-for without a document of its own lands on, or keep an idle session from ending. It ends for whatever
// the user asked for as a page, except from a page that shows what users wrote.
class GuardedSession final : public Session {
 public:
  explicit GuardedSession(Session& session, const Page& page) : session_(session), page_(page) {}

  Value get(std::string_view key) const override { return session_.get(key); }
  // When it stores nothing, it returns the value that stays.
  Value set(std::string_view key, Value value) override;
  Value setIf(std::string_view key, const Value& expected, Value value) override;
  void renew(std::string_view account) override;
  void setTimeout(std::chrono::minutes timeout) override;
  void keepAlive() override;
  void abandon() override;
  bool isConfirmed() const override { return session_.isConfirmed(); }

 private:
  bool stores() const;

  Session& session_;
  const Page& page_;
};

// A page handler: it serves one request, on one thread, and then ends. Each page supplies `body`.
//
// Failures are exceptions. The routine that traps one (the body, a fragment or a function) logs it, writes
// the error line where the page has got to, and returns to its caller. The first error line also sets the
// answer's status, so that a client that does not read the page still learns that a step failed and whose
// fault it was: 400 for a value that the page cannot take, 404 for a row that is not there, 507 for a full
// disk and 500 for any other.
class Page {
 private:
  GuardedSession guardedSession_;  // before `session`, which refers to it

 public:
  // `path` is the page's own path in the site, by which error lines name it.
  Page(const ObjectContext& context, const SiteStores& stores, std::string_view path);
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;
  virtual ~Page() = default;

  void OnEndPage() {}
  void I_init();

  // Runs a function, or the page body, under its own name; the database fragments, which a page runs once,
  // name themselves here too. False when it failed.
  bool routine(std::string_view name, const std::function<void()>& steps);
  // Runs a fragment: under `name` and "I_init", and from its second run in the page on with the number of
  // the run after it, so that the error lines of two inclusions in one page tell which one failed. `name` is
  // a literal, kept for the page's life. False when it failed.
  bool fragment(std::string_view name, const std::function<void()>& steps);
  [[noreturn]] static void endPage() { throw EndPageSignal(); }

  template <class... Values>
  void write(markup::Pattern<Values...> pattern, const Values&... values) {
    markup::append(response, pattern, values...);
  }

  // The database fragments (gate.cpp), which open `dbConn`. After `conn` or `connon` a page ends if
  // `ipDenied`.
  void conn();    // with the address gate
  void connon();  // with the gate as the notifier's window meets it
  void connno();  // without the gate; sets `checkCodeOn`

  // Access (access.cpp).
  bool holds(Level level) const;
  // Ends the page for a visitor below `level`: it leads them to `signInPage`, but for a form sent in a
  // browser without any sign-in it says that the sign-in has ended, and how to keep what was typed.
  void requireLevel(Level level, std::string_view signInPage = "admin.asp");
  Visitor visitor() const;

  // Where the browser says that the request comes from.
  RequestSource source() const;

  // The path of the site's page that the request comes from, like "/list.asp", when the browser names it and
  // it is none that shows what users wrote (a document, the editor, an attachment); else empty.
  std::string sourcePage() const;

  // Whether the user caused the request on one of the site's own pages: it comes from `sourcePage`, and was
  // asked for as a page (a link followed, a form sent). Nothing that a page loads by itself is.
  bool isOwnDoing() const;

  // Whether the browser fetches the answer to show it as a page, now or when the user goes to it (a page
  // fetched ahead), rather than as a part of a page (a picture, a style sheet, a script).
  bool isFetchedAsPage() const;

  // Whether the request may come from one of `pages` (lower-case paths without the leading slash), as far as
  // the browser tells: it names one of them in Referer, or names no page at all, and no other site.
  bool mayComeFrom(std::initializer_list<std::string_view> pages) const;

  // Whether the user meant this request, and was not made to send it by another site or by something inside a
  // document: it comes from `sourcePage`, was asked for as a page, and carries the session's second cookie.
  bool isDeliberate() const;

  // Begins whatever a page changes on the strength of the visitor's sign-in. A request that is not deliberate
  // is refused here, and so is one that may as well have been typed into the address bar as forged, and the
  // address of a link that asks first, followed without its question (see `confirmedLink`).
  Transaction beginChange(SourceLine at = {});

  // Refuses, and ends the page, with a box that names what the request lacks, tells the user how to get back
  // to their form and, where a setting may be the cause, what to tell the administrator: for a request that
  // may as well have been forged.
  [[noreturn]] void refuseAsNotDeliberate();

  // Refuses, and ends the page, for a sign-out that the session did not take (`GuardedSession::abandon`),
  // with status 403 and a box that says why: the visitor, or the script that asked, is still signed in.
  [[noreturn]] void refuseSignOut();

  // The session itself, for signing in, which has its own rule of where a request may come from.
  Session& sessionForSigningIn() { return visitorSession_; }

  // The frame (frame.cpp). A whole page is `css`, `head`, `openFrame`, its content and `closeFrame`.
  void css();
  void top();
  void left();
  void bottom();
  void titleLine(const Html& name);
  void head(const Html& name, Tags tags = Tags::Lower);  // left open, for what else the page puts there
  void openFrame(Layout layout, const FrameDetails& details = {});
  void closeFrame(const std::function<void()>& afterFooter = {});

  const Server& server;
  Session& session;  // guarded
  Request& request;
  Response& response;

  PasswordGuard& passwordGuard;  // asked before every check of a password, through `PasswordAttempt`
  Connection dbConn;
  bool ipDenied = false;
  bool checkCodeOn = false;
  bool hasStyleBlock = false;

 private:
  virtual void body() = 0;

  void reportFailure(std::string_view routineName, int number, std::string_view logged,
                     std::string_view shown, int line, Response::Status status);
  void connectThroughGate(std::string_view routineName, void (Page::*refuse)());
  bool checkip(const std::string& address);
  void writeGateBox();
  void writeGateAlert();

  Session& visitorSession_;
  Database& database_;
  std::string_view path_;
  bool hasFailed_ = false;
  Layout layout_ = Layout::Public;
  Tags tags_ = Tags::Lower;
  bool inForm_ = false;
  std::vector<std::string_view> fragmentsRun_;
};

}  // namespace vardello
