// Where signing in differs in the notifier's window.
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

struct CompactSignInTest : SiteTest {
  // All attempts of a test go through the same client, so a later one meets the session that an
  // earlier one left.
  Reply attempt(const std::string& name, const std::string& password = TestSite::kPassword) {
    return window.post("zxadmin.asp", {{"user", name}, {"password", password}});
  }

  Client window = site.visitor();
};

TEST_F(CompactSignInTest, ARefusalLeadsBackToIt) {
  EXPECT_THAT(attempt("一中", ""),
              AllOf(Alerts("您输入的用户名或密码错误，请核实后重新登录！"), GoesTo("zxadmin.asp")));
  // With the switch at -1 the right password no longer suffices, because no code is sent along.
  site.sql("UPDATE config SET 开关 = -1 WHERE ID = 1");
  EXPECT_THAT(attempt("一中"), AllOf(Alerts("验证码错误，请重新输入！"), GoesTo("zxadmin.asp")));
  EXPECT_THAT(window.get("zxPLOVA.asp"), RedirectsTo("zxadmin.asp"));
}

TEST_F(CompactSignInTest, OffersItsFormAgainAndAnotherAccountTakesOver) {
  attempt("admin");
  EXPECT_THAT(window.get("zxadmin.asp"), AllOf(Shows("用户名："), Not(HasMarkup("list.asp"))));
  EXPECT_THAT(attempt(" 二中 "), RedirectsTo("zxPLOVA.asp"));
  EXPECT_THAT(window.get("zxPLOVA.asp"), Shows("二中，您好！"));
  // The administrator's review list turns the window away, so nothing of the first account's
  // rights is left.
  EXPECT_THAT(window.get("fkshlist.asp"), RedirectsTo("admin.asp"));
}

TEST_F(CompactSignInTest, LastsAMinuteLessThanADay) {
  attempt("一中");
  // One second short of 23 hours 59 minutes still counts. The second step is longer than the whole
  // term, so the sign-in has run out even if the visit in between renewed it.
  site.clock.advance(std::chrono::minutes(1439) - std::chrono::seconds(1));
  EXPECT_THAT(window.get("zxPLOVA.asp"), Shows("一中，您好！"));
  site.clock.advance(std::chrono::minutes(1439) + std::chrono::seconds(1));
  EXPECT_THAT(window.get("zxPLOVA.asp"), RedirectsTo("zxadmin.asp"));
}

}  // namespace
}  // namespace vardello::testing
