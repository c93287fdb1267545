// Guessing a password, on every page that checks one.
#include <fmt/format.h>

#include <functional>

#include "runtime/password_attempt.h"
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

using ::testing::Matcher;

constexpr const char* kWrongSignIn = "您输入的用户名或密码错误，请核实后重新登录！";
constexpr const char* kSigned = "您已成功签收本公文！";

// The wait carries its own unit, as in heldFor("1分钟") or heldFor("1秒").
std::string heldFor(const std::string& wait) { return fmt::format("密码尝试次数过多，请{}后再试！", wait); }

// A page that checks 一中's password, and how it answers.
struct Door {
  const char* name;
  // Makes one try with the given password. All else that the page asks for is filled in, so only
  // the password decides the outcome.
  std::function<Reply(Client& client, const std::string& password)> attempt;
  // Builds the matcher for a refusal with this message in the page's own manner: an alert that
  // leads somewhere, an alert that goes back, or text on the page.
  std::function<Matcher<const Reply&>(const std::string& message)> refuses;
  // The answer to a wrong password that was really checked, as opposed to one that was held back
  // unchecked.
  Matcher<const Reply&> wrong;
  Matcher<const Reply&> right;
  bool signedIn = false;  // whether the page is for those who have signed in
};

Reply signIn(Client& client, const std::string& page, const std::string& password) {
  return client.post(page, {{"user", "一中"}, {"password", password}});
}

// Document 1 goes to 一中 and 二中, and asks for feedback.
const Door kDoors[] = {
    {"admin.asp",
     [](Client& client, const std::string& password) { return signIn(client, "admin.asp", password); },
     [](const std::string& message) { return AllOf(Alerts(message), GoesTo("admin.asp")); },
     Alerts(kWrongSignIn), RedirectsTo("list.asp")},
    {"zxadmin.asp",
     [](Client& client, const std::string& password) { return signIn(client, "zxadmin.asp", password); },
     [](const std::string& message) { return AllOf(Alerts(message), GoesTo("zxadmin.asp")); },
     Alerts(kWrongSignIn), RedirectsTo("zxPLOVA.asp")},
    {"qsto.asp",
     [](Client& client, const std::string& password) {
       // The right password really signs document 1 for 一中, so a test that expects this door's
       // success needs the document still unsigned.
       return client.post("qsto.asp?tz=qt",
                          {{"look_id", "1"}, {"用户名", "一中"}, {"密码", password}, {"签收人", "张三"}});
     },
     [](const std::string& message) { return AllOf(Alerts(message), GoesBack()); },
     Alerts("您输入的用户名有权签收本公文，但密码错误，请重新输入密码！"), Alerts(kSigned)},
    {"fk.asp",
     [](Client& client, const std::string& password) {
       return client.post("fk.asp", {{"look_id", "1"},
                                     {"用户名", "一中"},
                                     {"密码", password},
                                     {"反馈人", "李四"},
                                     {"反馈内容", "照办"}});
     },
     [](const std::string& message) { return AllOf(Alerts(message), GoesBack()); },
     Alerts("您输入的用户名有权反馈，但密码错误，请重新输入密码！"),
     Alerts("您的反馈已经成功记录，请等待审核！")},
    {"edit_massage.asp",
     [](Client& client, const std::string& password) {
       // The account comes from the session, not from the form. A right old password really
       // changes it to secret; as this is the last door in the table, no later one depends on the
       // old password.
       return client.post("edit_massage.asp?doing=change_pass",
                          {{"old_pass", password}, {"pass1", "secret"}, {"pass2", "secret"}});
     },
     [](const std::string& message) { return AllOf(Shows(message), Alerts("")); },
     Shows("无此用户或原密码错！"), Shows("密码已修改，请牢记密码！"), true},
};

struct PasswordGuessing : SiteTest {
  // Document 1 has to exist and take feedback for 24 hours, or qsto.asp and fk.asp would refuse
  // for reasons other than the password.
  PasswordGuessing() { site.publish({.feedbackHours = "24"}); }

  Reply signInAs(Client& client, const std::string& name, const std::string& password = TestSite::kPassword) {
    return client.post("admin.asp", {{"user", name}, {"password", password}});
  }
};

TEST_F(PasswordGuessing, EveryPageThatChecksOneHoldsBackAClientThatKeepsGuessingAndAnswersAsItRefuses) {
  int address = 10;
  for (const Door& door : kDoors) {
    SCOPED_TRACE(door.name);
    Client client = site.visitor(fmt::format("127.0.0.{}", ++address));
    if (door.signedIn) {
      EXPECT_THAT(signInAs(client, "一中"), RedirectsTo("list.asp"));
    }
    // All five are still checked and answered as wrong. The hold shows from the sixth try on, even
    // when that one is right.
    for (int i = 0; i < 5; ++i) EXPECT_THAT(door.attempt(client, "wrong"), door.wrong);

    const auto before = site.contents();
    EXPECT_THAT(door.attempt(client, TestSite::kPassword), door.refuses(heldFor("1分钟")));
    // A right password that comes during the hold must have no effect, such as a signed receipt,
    // although the answer alone might hide it.
    EXPECT_EQ(site.contents(), before);
    site.clock.advance(std::chrono::minutes(1));
    EXPECT_THAT(door.attempt(client, TestSite::kPassword), door.right);
  }
}

TEST_F(PasswordGuessing, EachFurtherWrongOneDoublesTheWaitUpToAQuarterOfAnHourAndTheRightOneEndsIt) {
  Client guesser = site.visitor();
  for (int i = 0; i < 5; ++i) EXPECT_THAT(signInAs(guesser, "一中", "wrong"), Alerts(kWrongSignIn));
  // The fifth wrong try starts a wait of 1 minute, and each wrong one after a wait doubles it: 2,
  // 4, 8. The next would be 16 and is cut to 15, where it stays.
  for (const int minutes : {1, 2, 4, 8, 15, 15}) {
    SCOPED_TRACE(minutes);
    EXPECT_THAT(signInAs(guesser, "一中"), Alerts(heldFor(fmt::format("{}分钟", minutes))));
    site.clock.advance(std::chrono::minutes(minutes) - std::chrono::seconds(1));
    // A try made during the wait neither lengthens it nor starts it again: one second before the
    // end, exactly 1秒 is left.
    EXPECT_THAT(signInAs(guesser, "一中"), Alerts(heldFor("1秒")));
    site.clock.advance(std::chrono::seconds(1));
    // At the very end of the wait the password is checked again, and this wrong one starts the
    // next wait in the row.
    EXPECT_THAT(signInAs(guesser, "一中", "wrong"), Alerts(kWrongSignIn));
  }
  // The last round of the loop ended with a wrong try, so one more wait of 15 minutes has to pass
  // first.
  site.clock.advance(std::chrono::minutes(15));
  EXPECT_THAT(signInAs(guesser, "一中"), RedirectsTo("list.asp"));
  // A single wrong try after the right one is checked as usual and adds no second entry to the
  // log.
  EXPECT_THAT(signInAs(guesser, "一中", "wrong"), Alerts(kWrongSignIn));

  // Once for as long as it lasts.
  ASSERT_EQ(site.log.logged().size(), 1);
  EXPECT_EQ(site.log.logged()[0].client, "127.0.0.1");
  EXPECT_THAT(site.log.logged()[0].entry, AllOf(HasSubstr("too many wrong passwords for the account 一中"),
                                                HasSubstr("from this client")));
}

// One guesser, or a crowd that shares the guessing out; meanwhile the unit goes on from its own browser, even
// at the guesser's address.
TEST(PasswordGuessingCrowds, HoldBackTheRightPasswordFromElsewhereButNotTheUnitsOwnBrowser) {
  const struct {
    int addresses;
    int wrongEach;
    std::string rightFrom;
  } kCases[] = {{1, 30, "127.0.1.1"}, {16, 5, "127.0.2.1"}};
  for (const auto& [addresses, wrongEach, rightFrom] : kCases) {
    SCOPED_TRACE(addresses);
    TestSite site;
    site.publish();
    Client home = site.visitor("127.0.1.1");
    // Signing in once leaves the cookie that marks this browser as known. Quitting ends the
    // session but must keep that cookie, since it is read again below.
    EXPECT_THAT(kDoors[0].attempt(home, TestSite::kPassword), RedirectsTo("list.asp"));
    home.get("quit.asp");

    for (int address = 1; address <= addresses; ++address) {
      Client guesser = site.visitor(fmt::format("127.0.1.{}", address));
      // Through each page in turn: they all keep one count.
      for (int i = 0; i < wrongEach; ++i) kDoors[i % 4].attempt(guesser, "wrong");
    }
    Client stranger = site.visitor(rightFrom);
    EXPECT_THAT(kDoors[0].attempt(stranger, TestSite::kPassword), Alerts(HasSubstr("密码尝试次数过多")));
    // A copy of the stranger with the home browser's cookie, changed in its last character. The
    // character becomes 1 if it was 0 and 0 otherwise, so it differs in every case and the cookie
    // must not pass as known.
    Client forger = stranger;
    std::string& cookie = forger.cookies[PasswordAttempt::kCookie] =
        home.cookies.at(PasswordAttempt::kCookie);
    cookie.back() = cookie.back() == '0' ? '1' : '0';
    EXPECT_THAT(kDoors[0].attempt(forger, TestSite::kPassword), Alerts(HasSubstr("密码尝试次数过多")));

    EXPECT_THAT(kDoors[0].attempt(home, TestSite::kPassword), RedirectsTo("list.asp"));
    // Another page has to honour the known browser too. Document 1 is still unsigned here, so the
    // signing can succeed.
    EXPECT_THAT(kDoors[2].attempt(home, TestSite::kPassword), kDoors[2].right);

    std::vector<std::string> lines;
    for (const auto& logged : site.log.logged()) {
      EXPECT_THAT(logged.client, ::testing::StartsWith("127.0.1."));
      // Keeps the entry from the word "from" on, so that entries can be compared by whom they hold
      // back. An entry without that word would make substr throw.
      lines.push_back(logged.entry.substr(logged.entry.find("from")));
    }
    // In the crowd, six addresses with five wrong tries each make 30 and get a line each. The
    // seventh gets none of its own, as the hold on the whole account comes first and is logged
    // once as "from all".
    EXPECT_EQ(std::ranges::count(lines, lines.front()), addresses == 1 ? 1 : 6);
    EXPECT_EQ(
        std::ranges::count_if(lines, [](const std::string& line) { return line.starts_with("from all"); }),
        addresses == 1 ? 0 : 1);
  }
}

// So a cookie that somebody has taken along gives no new attempts at a new address, and the browser's own
// guessing holds back nobody else at its address.
TEST_F(PasswordGuessing, AKnownBrowserIsCountedByItselfWhereverItIs) {
  Client browser = site.visitor("127.0.0.5");
  EXPECT_THAT(signInAs(browser, "一中"), RedirectsTo("list.asp"));
  // The browser is known by now, so these five count against it and not against the address
  // 127.0.0.5.
  for (int i = 0; i < 5; ++i) EXPECT_THAT(signInAs(browser, "一中", "wrong"), Alerts(kWrongSignIn));
  browser.address = "127.0.0.6";
  EXPECT_THAT(signInAs(browser, "一中"), Alerts(heldFor("1分钟")));
  // A client without the cookie at the address where the guessing took place: it gets in at once,
  // while the browser is held back at its new address.
  Client neighbour = site.visitor("127.0.0.5");
  EXPECT_THAT(signInAs(neighbour, "一中"), RedirectsTo("list.asp"));
}

// The database takes a name in any case; one that names no account has no password to guess.
TEST_F(PasswordGuessing, CountsANameAsTheDatabaseComparesItAndNoNameThatIsNoAccount) {
  Client guesser = site.visitor();
  for (int i = 0; i < 10; ++i) {
    EXPECT_THAT(signInAs(guesser, "nobody", "wrong"), Alerts(kWrongSignIn));
    // 三中 is no receiver of document 1, so the page refuses for that reason and the wrong password
    // does not count.
    EXPECT_THAT(site.signFor(1, "三中", "wrong"), Alerts(HasSubstr("无权签收")));
  }
  EXPECT_THAT(site.log.logged(), IsEmpty());

  // Five spellings that differ in case or in outer spaces, one try each. Only if they share one
  // count is the sixth try held back.
  for (const char* name : {"ADMIN", "Admin", " admin", "aDmin ", "admin"}) {
    EXPECT_THAT(signInAs(guesser, name, "wrong"), Alerts(kWrongSignIn));
  }
  EXPECT_THAT(signInAs(guesser, "admin"), Alerts(heldFor("1分钟")));
}

}  // namespace
}  // namespace vardello::testing
