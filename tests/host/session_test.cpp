#include <fmt/args.h>

#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

using std::chrono::minutes;

constexpr const char* kId = VisitorSession::kIdCookie;
constexpr const char* kConfirmation = VisitorSession::kConfirmationCookie;

bool isSignedIn(Client& client) { return client.get("edit_massage.asp").status == 200; }

// The unit that the site takes the visitor for, and ", confirmed" when it lets them change something; or
// "nobody".
std::string standing(Client client) {
  const Reply page = client.get("edit_massage.asp");
  if (page.status != 200) return "nobody";
  const std::string unit = between(visibleText(page), "用户单位：", " ").at(0);
  const Reply change = client.post("edit_massage.asp?doing=change_pass",
                                   {{"old_pass", "wrong"}, {"pass1", "a"}, {"pass2", "a"}});
  return change.text.find("无此用户或原密码错") != std::string::npos ? unit + ", confirmed" : unit;
}

// A browser that sends only these Cookie lines.
Client sending(Client client, std::vector<std::string> lines) {
  client.cookies.clear();
  client.cookieLines = std::move(lines);
  return client;
}

std::string pairOf(const Client& client) {
  return fmt::format("{}={}; {}={}", kId, client.cookies.at(kId), kConfirmation,
                     client.cookies.at(kConfirmation));
}

using Sessions = SiteTest;

TEST_F(Sessions, BeginOnlyWhenAPageStoresSomethingAndOnlyUnderOurOwnId) {
  Client client = site.visitor();
  for (const char* page : {"index.asp", "admin.asp", "quit.asp", "images/top.jpg"}) client.get(page);
  EXPECT_THAT(client.cookies, IsEmpty());

  // With the picture code on, the sign-in form keeps its code's token.
  site.sql("UPDATE config SET 开关 = -1 WHERE ID = 1");
  client.cookies[kId] = "planted";
  EXPECT_THAT(client.get("admin.asp").header("Set-Cookie"),
              ::testing::MatchesRegex("VardelloSession=[0-9a-z]{32}; Path=/; HttpOnly; SameSite=Lax"));
}

// Two requests of one visitor that each work out a value from the one stored lose neither's change.
TEST_F(Sessions, StoreAValueOnlyOverTheOneExpected) {
  VisitorSession session(site.sessions(), "", "");
  EXPECT_EQ(session.setIf("key", Session::Value(), "a"), Session::Value());
  EXPECT_EQ(session.setIf("key", "b", "c"), Session::Value("a"));
  EXPECT_EQ(session.text("key"), "a");
  EXPECT_EQ(session.setIf("key", "a", "c"), Session::Value("a"));
  EXPECT_EQ(session.text("key"), "c");

  VisitorSession none(site.sessions(), "", "");
  EXPECT_EQ(none.setIf("key", "c", "d"), Session::Value());
  EXPECT_EQ(none.get("key"), Session::Value());
}

// A sister host name can give the browser cookies for the whole domain, on any path; it sends them first.
TEST_F(Sessions, AreTheOneSignedInPairAmongAllThatTheBrowserSends) {
  struct Case {
    const char* cause;
    std::vector<const char*> lines;
    const char* standing;
  };
  const Case kCases[] = {
      {"a planted anonymous id before the user's pair",
       {"VardelloSession={planted}; {user}"},
       "一中, confirmed"},
      {"an unknown id before it", {"VardelloSession=unknown; {user}"}, "一中, confirmed"},
      {"a planted id after it", {"{user}; VardelloSession={planted}"}, "一中, confirmed"},
      {"the planted id and the pair in Cookie lines of their own",
       {"VardelloSession={planted}", "{user}"},
       "一中, confirmed"},
      {"a confirmation planted on the path", {"VardelloConfirm=planted; {user}"}, "一中, confirmed"},
      {"the user's id with another's confirmation",
       {"VardelloSession={userId}; VardelloConfirm={otherConfirmation}"},
       "一中"},
      {"another's pair before the user's", {"{other}; {user}"}, "nobody"},
      {"another's pair after the user's", {"{user}; {other}"}, "nobody"},
      {"another's id beside the user's pair", {"VardelloSession={otherId}; {user}"}, "nobody"},
      {"another's pair alone", {"{other}"}, "二中, confirmed"},
      {"the names given over HTTPS",
       {"__Host-VardelloSession={userId}; __Host-VardelloConfirm={userConfirmation}"},
       "nobody"},
  };
  site.sql("UPDATE config SET 开关 = -1 WHERE ID = 1");
  for (const Case& sent : kCases) {
    const Client user = site.signIn("一中");
    const Client other = site.signIn("二中");
    Client stranger = site.visitor();
    stranger.get("admin.asp");
    fmt::dynamic_format_arg_store<fmt::format_context> values;
    values.push_back(fmt::arg("user", pairOf(user)));
    values.push_back(fmt::arg("userId", user.cookies.at(kId)));
    values.push_back(fmt::arg("userConfirmation", user.cookies.at(kConfirmation)));
    values.push_back(fmt::arg("other", pairOf(other)));
    values.push_back(fmt::arg("otherId", other.cookies.at(kId)));
    values.push_back(fmt::arg("otherConfirmation", other.cookies.at(kConfirmation)));
    values.push_back(fmt::arg("planted", stranger.cookies.at(kId)));
    std::vector<std::string> lines;
    for (const char* line : sent.lines) lines.push_back(fmt::vformat(line, values));
    EXPECT_EQ(standing(sending(site.visitor(), lines)), sent.standing) << sent.cause;
  }
}

// Were one of them kept, a page that begins a session would replace the user's own id, and leave the planted
// pair the only signed-in one on its path.
TEST_F(Sessions, TwoSignedInPairsEndEachOtherAndTheUserCanSignInAgain) {
  const Client user = site.signIn("一中");
  const Client other = site.signIn("二中");
  EXPECT_EQ(standing(sending(site.visitor(), {pairOf(other), pairOf(user)})), "nobody");
  EXPECT_EQ(standing(sending(site.visitor(), {pairOf(user)})), "nobody");
  EXPECT_EQ(standing(sending(site.visitor(), {pairOf(other)})), "nobody");

  Client again = sending(site.visitor(), {pairOf(other)});
  EXPECT_THAT(again.post("admin.asp", {{"user", "一中"}, {"password", TestSite::kPassword}}),
              RedirectsTo("list.asp"));
  EXPECT_EQ(standing(again), "一中, confirmed");
}

// Over HTTPS the browser takes a cookie with the prefix only from this very host, sent securely for the whole
// site; so none can have been planted.
TEST(SecureSessions, HaveNamesThatNoOtherHostCanSet) {
  const TestSite site({.settings = "ProxyAddresses = 127.0.0.2\nHostNames = office.test\n"});
  Client browser = site.visitor("127.0.0.2");
  browser.headers = {{"Host", "office.test"},
                     {"X-Forwarded-Proto", "https"},
                     {"X-Forwarded-For", "192.0.2.7"},
                     {"Origin", "https://office.test"},
                     {"Referer", "https://office.test/edit_massage.asp"}};
  const Reply signedIn = browser.post("admin.asp", {{"user", "一中"}, {"password", TestSite::kPassword}});
  EXPECT_THAT(
      signedIn.headers.all("Set-Cookie"),
      UnorderedElementsAre(
          ::testing::MatchesRegex(
              "__Host-VardelloSession=[0-9a-z]{32}; Path=/; Secure; HttpOnly; SameSite=Lax"),
          ::testing::MatchesRegex(
              "__Host-VardelloConfirm=[0-9a-z]{32}; Path=/; Secure; HttpOnly; SameSite=Strict"),
          ::testing::MatchesRegex("__Host-VardelloKnown=[0-9a-f]{32}\\.[0-9a-f]{32}; Path=/; Max-Age=[0-9]+; "
                                  "Secure; HttpOnly; SameSite=Strict")));
  EXPECT_EQ(standing(browser), "一中, confirmed");

  Client plainNames = browser;
  plainNames.cookies = {{kId, browser.cookies.at(VisitorSession::kSecureIdCookie)},
                        {kConfirmation, browser.cookies.at(VisitorSession::kSecureConfirmationCookie)}};
  EXPECT_EQ(standing(plainNames), "nobody");
  Client throughAStranger = browser;
  throughAStranger.address = "127.0.0.3";
  EXPECT_EQ(standing(throughAStranger), "nobody");

  browser.get("quit.asp");
  EXPECT_EQ(standing(browser), "nobody");
  EXPECT_THAT(browser.post("admin.asp", {{"user", "二中"}, {"password", TestSite::kPassword}}),
              RedirectsTo("list.asp"));
  EXPECT_EQ(standing(browser), "二中, confirmed");
}

TEST(SessionTimeout, CountsFromTheLastRequestAndIsTheSessionsOwn) {
  TestSite site({.settings = "SessionTimeoutMinutes = 30\n"});
  Client browser = site.signIn("一中");
  Client notifier = site.visitor();
  notifier.post("zxadmin.asp", {{"user", "一中"}, {"password", TestSite::kPassword}});

  for (int i = 0; i < 2; ++i) {
    site.clock.advance(minutes(29));
    EXPECT_TRUE(isSignedIn(browser));
  }
  site.clock.advance(minutes(30));
  EXPECT_FALSE(isSignedIn(browser));
  EXPECT_TRUE(isSignedIn(notifier));
}

// Whoever begins sessions as fast as they can ends only their own: a visitor elsewhere keeps the picture code
// that they are reading, and nobody who has signed in is signed out.
TEST(SessionShares, AreTakenFromWhoeverBeganTooMany) {
  using Sources = std::vector<std::string>;
  const auto each = [](std::string_view pattern, int count) {
    Sources sources;
    for (int i = 1; i <= count; ++i) sources.push_back(fmt::format(fmt::runtime(pattern), i));
    return sources;
  };
  const struct {
    const char* flood;
    Sources from;  // addresses, each beginning as many anonymous sessions as a client may hold, or an account
    std::size_t sessionsEach;
    std::vector<std::string> ended;
  } kCases[] = {
      {"one address", {"127.0.0.5"}, 2 * SessionStore::kMostAnonymous, {}},
      {"the addresses of one /64",
       each("fd00:1::{}", 9),
       SessionStore::kMostAnonymous / 4,
       {"at fd00:1::abcd"}},
      {"more addresses than fill the room",
       each("127.0.1.{}", 12),
       SessionStore::kMostAnonymousPerClient,
       {}},
      {"an account", {"account 二中"}, SessionStore::kMostPerAccount, {"二中"}},
  };
  for (const auto& [flood, from, sessionsEach, ended] : kCases) {
    SCOPED_TRACE(flood);
    TestSite site({.settings = "ProxyAddresses = 127.0.0.4\n"});
    std::map<std::string, Client> visitors{{"at 127.0.0.6", site.visitor("127.0.0.6")},
                                           {"at fd00:1::abcd", site.visitor("127.0.0.4")},
                                           {"一中", site.signIn("一中")},
                                           {"二中", site.signIn("二中")}};
    visitors.at("at fd00:1::abcd").headers["X-Forwarded-For"] = "fd00:1::abcd";
    site.sql("UPDATE config SET 开关 = -1 WHERE ID = 1");
    for (auto& [who, visitor] : visitors) visitor.get("admin.asp");

    for (const std::string& source : from) {
      Request request;
      request.REMOTE_HOST = source;
      for (std::size_t i = 0; i < sessionsEach; ++i) {
        if (source.starts_with("account ")) {
          VisitorSession(site.sessions(), "", "").renew(source.substr(8));
        } else {
          VisitorSession(site.sessions(), request).set("CheckCode", "abcd");
        }
      }
    }
    for (auto& [who, visitor] : visitors) {
      const bool kept = !VisitorSession(site.sessions(), visitor.cookies[kId], "").text("CheckCode").empty();
      EXPECT_EQ(kept, std::ranges::find(ended, who) == ended.end()) << who;
    }
  }
}

// An idle session ends, so that a computer left alone does not stay signed in; a page of another site, or a
// picture in a document, that the browser loads every little while must not keep it going.
TEST(IdleSessions, AreKeptAliveOnlyByWhatTheUserDoesOnTheSitesPages) {
  TestSite site({.settings = "SessionTimeoutMinutes = 1\n"});
  const std::string own = fmt::format("http://127.0.0.1:{}/", site.port());
  const struct {
    const char* cause;
    std::map<std::string, std::string> headers;
    bool keepsAlive;
  } kCases[] = {
      {"a link on one of the site's pages", {{"Referer", own + "list.asp"}}, true},
      {"a picture on a sister host's page",
       {{"Referer", "http://www.office.test/"}, {"Accept", "image/*"}},
       false},
      {"another site's link", {{"Referer", "http://example.test/news.html"}}, false},
      {"another site's link that withholds the Referer", {}, false},
      {"another site's link, over HTTPS", {{"Sec-Fetch-Site", "cross-site"}}, false},
      {"a picture in a document", {{"Referer", own + "qtdisp.asp?disp_id=1"}, {"Accept", "image/*"}}, false},
  };
  for (const auto& [cause, headers, keepsAlive] : kCases) {
    SCOPED_TRACE(cause);
    const Client user = site.signIn("一中");
    for (int i = 0; i < 4; ++i) {
      site.clock.advance(std::chrono::seconds(20));
      Client elsewhere = user;
      elsewhere.headers = headers;
      elsewhere.namesTheSite = !headers.empty();
      elsewhere.get("list.asp");
    }
    EXPECT_THAT(Client(user).get("list.asp"), keepsAlive ? Shows("单位：一中") : RedirectsTo("admin.asp"));
  }
}

}  // namespace
}  // namespace vardello::testing
