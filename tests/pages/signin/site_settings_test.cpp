// The switches, the allowed prefixes, the departments and the document types; and the unit pickers.
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

struct SiteSettings : SiteTest {
  // The caller chooses only the last switch, so a bad value there comes after three good ones and
  // shows whether those were stored before it was checked.
  Reply saveSwitches(const std::string& last) {
    return admin.post("config.asp?qj=yes",
                      {{"yzm", "True"}, {"fw", " True "}, {"qs", "False"}, {"fk", last}});
  }

  Reply addPrefix(const std::string& a, const std::string& b, const std::string& c) {
    return admin.post("config.asp?fwip=yes", {{"ayxip", a}, {"byxip", b}, {"cyxip", c}});
  }

  Client admin = site.signIn("admin");
};

TEST_F(SiteSettings, StoresTheFourSwitchesWholeOrNotAtAll) {
  const auto before = site.contents();
  EXPECT_THAT(saveSwitches("maybe"), HasErrorLine());
  EXPECT_EQ(site.contents(), before);
  EXPECT_THAT(admin.get("config.asp"), Not(Shows("IP 段")));

  EXPECT_THAT(saveSwitches("True"), RedirectsTo("config.asp"));
  // True is stored as -1 and False as 0. The second value was posted as " True ", so the spaces
  // around it must have been dropped.
  EXPECT_THAT(site.sql("SELECT 开关 FROM config"), ElementsAre("-1", "-1", "0", "-1"));
  EXPECT_THAT(admin.get("config.asp"),
              AllOf(HasMarkup(R"(name="yzm" value="True" checked)"),
                    HasMarkup(R"(name="qs" value="False" checked)"), Shows("无任何IP段")));
}

TEST_F(SiteSettings, AddsAndDeletesAllowedPrefixes) {
  saveSwitches("True");
  // Stored as 010.0.255: the leading zero stays and the space after the second group goes. The
  // duplicate further down, posted without that space, has to match this form.
  EXPECT_THAT(addPrefix("010", "0 ", "255"), RedirectsTo("config.asp"));

  const std::string kOutOfRange = "IP规则错误，第1组数字不能为0 并 每组数字不能大于255！";
  EXPECT_THAT(addPrefix("\"a", " ", "1"),
              AllOf(Shows("IP规则错误，请完整填写IP！"), HasMarkup("\"&quot;a\"")));
  // The first group is judged by its value, so "00" is refused just as "0" would be.
  EXPECT_THAT(addPrefix("00", "1", "1"), Shows(kOutOfRange));
  EXPECT_THAT(addPrefix("1", "1", "256"), Shows(kOutOfRange));
  EXPECT_THAT(addPrefix("010", "0", "255"), Shows("该IP段已存在！"));
  EXPECT_THAT(addPrefix("0", "1", "a"), HasErrorLine());
  // The parameter decodes to "1 OR 1" and is refused as a whole; the row with id 1 is still there
  // when the table is read below.
  EXPECT_THAT(admin.get("config.asp?del_id=1%20OR%201&fwip=no"), HasErrorLine());
  // Without fwip=no nothing is deleted; the page offers the link that does it.
  EXPECT_THAT(admin.get("config.asp?del_id=1"), HasMarkup("config.asp?del_id=1&amp;fwip=no"));
  EXPECT_THAT(admin.get("config.asp?del_id=2&fwip=no"), RedirectsTo("config.asp"));
  EXPECT_THAT(site.sql("SELECT 允许访问 FROM yxfw"), ElementsAre("010.0.255"));

  admin.get("config.asp?del_id=1&fwip=no");
  EXPECT_THAT(site.sql("SELECT * FROM yxfw"), IsEmpty());
}

TEST_F(SiteSettings, KeepsDepartmentsAndDocumentTypes) {
  site.publish();
  const auto naming = [&] { return site.sql("SELECT 部门 FROM user; SELECT 类型, 类别 FROM news"); };
  const auto namingBefore = naming();
  // The leading space, both kinds of quote, the tag and the ready-made entity must all come back
  // unchanged. Trailing spaces are dropped, which is why the name posted with two of them equals
  // the bare one.
  const std::string name = " A'\"<b>&amp;科";
  for (const auto& [page, table, noun] :
       {std::tuple<std::string, std::string, std::string>("edit_config.asp", "bumeng", "部门"),
        {"edit_type.asp", "leixing", "类型"}}) {
    EXPECT_THAT(admin.post(page, {{table, name + "  "}}), AllOf(Shows(name), Not(Shows("已存在"))));
    EXPECT_THAT(admin.post(page, {{table, name}}), Shows("该" + noun + "已存在，请换一个！"));
    EXPECT_THAT(admin.post(page, {{table, " "}}), Not(Shows("已存在")));
    // A deletion without del_id fails and must not fall through to adding the posted name. "YES"
    // in capitals deletes nothing either, so row 3 is the only one above 2.
    EXPECT_THAT(admin.post(page + "?del=yes", {{table, "半途"}}), HasErrorLine());
    admin.get(page + "?del=YES&del_id=3");
    EXPECT_THAT(site.sql("SELECT * FROM " + table + " WHERE id > 2"), ElementsAre("3|" + name));

    // Id 4 does not exist yet, and deleting it redirects like the others.
    for (const char* id : {"1", "2", "3", "4"}) {
      EXPECT_THAT(admin.get(page, {{"del", "yes"}, {"del_id", id}}), RedirectsTo(page));
    }
    EXPECT_THAT(admin.get(page), Shows("无任何" + noun));
    admin.post(page, {{table, "新"}});
    EXPECT_THAT(site.sql("SELECT * FROM " + table), ElementsAre("4|新")) << "a key is never used twice";
  }
  // Accounts and documents keep their own copy of the names, so emptying both tables leaves them
  // as they were.
  EXPECT_EQ(naming(), namingBefore);
}

using UnitPickers = SiteTest;

TEST_F(UnitPickers, OfferTheReceiversOfADepartmentAndShowAllItsUnits) {
  site.addAccount("<局长室>", "3", "机关");
  for (const char* unit : {"甲", "乙", "丙", "丁"}) site.addAccount(unit, "1", "机关");
  Client publisher = site.signIn("办公室");

  // The department arrives as %uXXXX escapes: 673A and 5173 are the two characters of 机关.
  const Reply list = publisher.get("load.asp?bm=%u673A%u5173");
  EXPECT_TRUE(list.text.starts_with("<select name=\"yuanshi\""));
  // The asking unit itself and the account added with "3" are left out here, though the grid below
  // shows both.
  EXPECT_THAT(between(list.text, "<option value=\"", "\""), ElementsAre("人事科", "甲", "乙", "丙", "丁"));
  EXPECT_THAT(publisher.get("load.asp"), Not(HasMarkup("<option")));

  const Reply grid = publisher.get("list_bumeng.asp", {{"bumeng", "机关"}});
  EXPECT_THAT(grid, Shows("机关详细人员表 办公室 人事科 <局长室> 甲 乙 丙 丁"));
  // Seven units at five to a row leave 丙 and 丁 for the second row, which is filled up with three
  // empty cells.
  const std::string secondRow = between(grid.text, "<tr class=\"unnamed14\">", "</tr>").at(0);
  EXPECT_THAT(
      between(secondRow, "<td", "</td>"),
      ElementsAre(HasSubstr("丙"), HasSubstr("丁"), " width=\"150\">", " width=\"150\">", " width=\"150\">"));
}

}  // namespace
}  // namespace vardello::testing
