#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

using std::chrono::minutes;

constexpr const char* kId = VisitorSession::kIdCookie;

bool isSignedIn(Client& client) { return client.get("edit_massage.asp").status == 200; }

using Sessions = SiteTest;

TEST_F(Sessions, BeginOnlyWhenAPageStoresSomethingAndOnlyUnderOurOwnId) {
  Client client = site.visitor();
  for (const char* page : {"index.asp", "admin.asp", "quit.asp", "images/top.jpg"}) client.get(page);
  EXPECT_THAT(client.cookies, IsEmpty());

  client.cookies[kId] = "planted";
  EXPECT_THAT(client.get("images/GetCode.asp").header("Set-Cookie"),
              ::testing::MatchesRegex("VardelloSession=[0-9a-z]{32}; Path=/; HttpOnly; SameSite=Lax"));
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

TEST_F(Sessions, AFloodEndsOnlyTheOldestOfItsOwnKind) {
  Client bystander = site.signIn("一中");
  Client flooder = site.signIn("二中");
  Client anonymous = site.visitor();
  anonymous.get("images/GetCode.asp");
  const auto anonymousCode = [&] {
    return VisitorSession(site.sessions(), anonymous.cookies[kId], "").text("CheckCode");
  };
  const auto begin = [&](std::size_t count, std::string_view account) {
    for (std::size_t i = 0; i < count; ++i) VisitorSession(site.sessions(), "", "").renew(account);
  };

  begin(SessionStore::kMostPerAccount, "二中");
  EXPECT_FALSE(isSignedIn(flooder));
  EXPECT_THAT(anonymousCode(), Not(IsEmpty()));

  begin(SessionStore::kMostAnonymous, "");
  EXPECT_THAT(anonymousCode(), IsEmpty());
  EXPECT_TRUE(isSignedIn(bystander));
}

}  // namespace
}  // namespace vardello::testing
