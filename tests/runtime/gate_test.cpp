/*
 * Closes the site to unlisted addresses and checks, through real requests, who still gets a page.
 * The fixture's constructor turns the switch on and lists one address, so its tests start from a
 * closed gate and then change or drop the tables behind it. When the gate cannot read what it
 * needs, the refusal comes together with an error line, except for the administrator who is signed
 * in.
 */
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

struct Gate : SiteTest {
  Gate() { site.sql("UPDATE config SET 开关 = -1 WHERE ID = 2; INSERT INTO yxfw VALUES (1, '127.0.1')"); }

  Reply homeFrom(const std::string& address) { return site.visitor(address).get("index.asp"); }

  static auto Refuses() { return AllOf(Shows("禁 止 访 问"), Not(HasMarkup("<html>"))); }
};

TEST_F(Gate, ComparesTheWholeOfTheFirstThreeGroups) {
  EXPECT_THAT(homeFrom("127.0.1.20"), Not(Refuses()));
  // As plain text this address also begins with the listed 127.0.1, but its third group is 10 and
  // not 1.
  EXPECT_THAT(homeFrom("127.0.10.20"),
              AllOf(Refuses(), HasMarkup("<title>Vardello >> 禁止访问！</title>"),
                    Shows("您的IP [ 127.0.10.20 ] 已被禁止访问 请将您的IP发送给管理员，开启您的访问权限！")));

  // With the switch at 0 the missing table causes no error line, so the list is not read while the
  // gate is open.
  site.sql("UPDATE config SET 开关 = 0 WHERE ID = 2; DROP TABLE yxfw");
  EXPECT_THAT(homeFrom("127.0.10.20"), AllOf(Not(Refuses()), Not(HasErrorLine())));
}

TEST_F(Gate, ClosesTheNotifiersWindowAndLeavesWhatToDoInIt) {
  const Reply reply = site.visitor().get("zxPLOVA.asp");
  EXPECT_THAT(reply.text,
              ::testing::StartsWith(
                  R"(<script language=javascript>{window.alert('您的IP [ 127.0.0.1 ] 已被禁止访问！\n\n)"
                  R"(请将您的IP发送给管理员，开启您的访问权限！');window.opener=window.name;window.close();)"
                  R"(if(!window.closed)location.replace('about:blank');}</script>)"));
  EXPECT_THAT(reply,
              AllOf(Shows("您的IP [ 127.0.0.1 ] 已被禁止访问 请将您的IP发送给管理员，开启您的访问权限！"),
                    Not(HasMarkup("本次")), Not(HasMarkup("现有"))));
}

TEST_F(Gate, RefusesAllButTheSuperAdministratorWhenItCannotTell) {
  Client admin = site.signIn("admin");
  site.sql("DROP TABLE yxfw");
  EXPECT_THAT(homeFrom("127.0.1.20"), AllOf(HasMarkup("Routine : index.checkip<style"), Refuses()));
  site.sql("DELETE FROM config WHERE ID = 2");
  EXPECT_THAT(homeFrom("127.0.1.20"), AllOf(HasMarkup("Routine : index.connI_init<style"), Refuses()));
  EXPECT_THAT(admin.get("index.asp"), AllOf(Not(Refuses()), Not(HasErrorLine())));
}

TEST(GateBehindAProxy, RefusesAnAddressOfAnotherFamily) {
  // The listed 127.0.0 matches the proxy's own address, so a gate that judged the connection
  // instead of the forwarded address would let this request in.
  const TestSite site({.settings = "ProxyAddresses = 127.0.0.1\n"});
  site.sql("UPDATE config SET 开关 = -1 WHERE ID = 2; INSERT INTO yxfw VALUES (1, '127.0.0')");
  Client client = site.visitor();
  client.headers["X-Forwarded-For"] = "2001:db8::1";
  EXPECT_THAT(client.get("index.asp"), AllOf(HasMarkup("index.checkip"), Shows("[ 2001:db8::1 ] 已被禁止")));
}

}  // namespace
}  // namespace vardello::testing
