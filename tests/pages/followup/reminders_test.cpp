// How a signed-in unit learns what it has still to sign for, in the browser and through the notifier.
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

constexpr const char* kNothingToSign = "您没有公文需要签收！";

// Each test starts with 一中 signed in and no document sent, so the numbers used as ids begin at 1
// in the order of the publish calls.
struct RemindersTest : SiteTest {
  Client unit = site.signIn("一中");
};

// Both words must stand in the raw markup. The count line supplies 现有 and the query time supplies
// 本次, so a page with only one of them does not match.
auto AlertsTheNotifier() { return AllOf(HasMarkup("本次"), HasMarkup("现有")); }

auto Chimes() { return HasMarkup("<audio"); }

TEST_F(RemindersTest, ADocumentWaitsUntilTheUnitSignsForItOrSilencesIt) {
  // Checks one state in four places: two pages give the count and play the sound, two lists give
  // the ids, newest first. It is not meant for an empty list, since the lists then answer with an
  // alert instead of rows.
  const auto expectWaiting = [&](const std::vector<std::int64_t>& ids) {
    const auto notice = Shows("一中，您好！ 现有[" + std::to_string(ids.size()) + "]篇公文，需要您签收！");
    for (const char* page : {"list.asp", "zxPLOVA.asp"}) EXPECT_THAT(unit.get(page), AllOf(notice, Chimes()));
    for (const char* page : {"qsnolist.asp", "zxqsno.asp"}) EXPECT_EQ(listedDocuments(unit.get(page)), ids);
  };
  // Document 1 goes to 二中 alone, so it must never turn up among those waiting for 一中.
  site.publish({.to = {"二中"}});
  site.publish({.limitDays = 1});
  site.publish({.limitDays = 1});
  // Document 4 has fs at 1, for which the public lists show 无需签收, yet it waits for the unit like
  // the others.
  site.publish({.more = {{"fs", "1"}}});
  // The sign-in name plays no part.
  site.sql("UPDATE qsnews SET 用户名 = 'other' WHERE reid = 3 AND 单位 = '一中'");
  expectWaiting({4, 3, 2});

  site.signFor(4, "一中");
  expectWaiting({3, 2});
  // Both pages silence in the same way and differ in where they lead back to: each returns to the
  // list of its own window.
  EXPECT_THAT(unit.get("PLOVA_no.asp?look_id=2"),
              AllOf(Alerts("本公文[Tindrel]提示，取消成功！"), GoesTo("qsnolist.asp")));
  expectWaiting({3});
  EXPECT_THAT(unit.get("zxPLOVA_no.asp?look_id=3"),
              AllOf(Alerts("本公文[Tindrel]提示，取消成功！"), GoesTo("zxqsno.asp")));

  EXPECT_THAT(unit.get("list.asp"), AllOf(Not(HasMarkup("eMeng")), Not(Chimes())));
  EXPECT_THAT(unit.get("zxPLOVA.asp"), AllOf(Shows("没有公文需要您签收！"), Not(Chimes())));
  EXPECT_THAT(unit.get("qsnolist.asp"), AllOf(Alerts(kNothingToSign), GoesTo("list.asp")));
  EXPECT_THAT(unit.get("zxqsno.asp"), AllOf(Alerts(kNothingToSign), GoesTo("zxPLOVA.asp")));
  // 二中 still has all four: document 1, sent to it alone, and 2 to 4, which by default go to both
  // units. What 一中 signed or silenced touches only the rows of 一中.
  EXPECT_THAT(site.signIn("二中").get("zxPLOVA.asp"), Shows("现有[4]"));
  // Silencing is not signing, and does not stand in its way.
  EXPECT_THAT(site.signFor(2, "一中"), Alerts("您已成功签收本公文！"));
}

TEST_F(RemindersTest, OnlyTheUnitsOwnDocumentWithATimeLimitCanBeSilenced) {
  // Document 1 has no time limit, document 2 belongs to another unit, and document 3 is the one
  // that this unit could silence.
  site.publish();
  site.publish({.to = {"二中"}, .limitDays = 1});
  site.publish({.limitDays = 1});
  const auto before = site.contents();
  for (const std::string page : {"PLOVA_no.asp", "zxPLOVA_no.asp"}) {
    EXPECT_THAT(unit.get(page + "?look_id=1"), Alerts("本公文没有启用[签收限时]功能，无权设置[取消提示]！"));
    // A document of another unit and a number that does not exist get the same answer.
    for (const char* query : {"?look_id=2", "?look_id=9"}) {
      EXPECT_THAT(unit.get(page + query), Alerts("本公文您无权设置！"));
    }
    // Document 3 could be silenced by a get, so the error line here comes from the method of the
    // request alone.
    EXPECT_THAT(unit.post(page, {{"look_id", "3"}}), HasErrorLine());
  }
  EXPECT_EQ(site.contents(), before);
}

TEST_F(RemindersTest, EachListHasItsOwnSizeColumnsAndBar) {
  // The title has 21 characters, one more than qsnolist.asp shows. That page cuts after 20
  // characters, zxqsno.asp after 15.
  for (int i = 0; i < 11; ++i) site.publish({.title = "一二三四五六七八九十一二三四五六七八九十一"});

  EXPECT_THAT(
      unit.get("qsnolist.asp?page=2"),
      AllOf(HasMarkup("<title>Vardello >> [一中 ，Tindrel提示您下列公文需您签收！] 公文列表</title>"),
            Shows("发 文 时 间 状 态 签 收 操 作 一二三四五六七八九十一二三四五六七八九十... 通知 办公室 "
                  "2009-03-05　08:07:06 未签收 现在签收 取消提示 首页 上一页 下一页 尾页 页次：2/2页 "
                  "共为您找到 [签收中] 的 11篇公文 10篇公文/页"),
            HasMarkup("\"qs.asp?look_id=1\""), HasMarkup("\"PLOVA_no.asp?look_id=1\"")));
  // Page 9 falls back to the last page. With 5 rows to a page, 11 documents make 5 + 5 + 1, so
  // page 3 holds only document 1.
  EXPECT_THAT(
      unit.get("zxqsno.asp?page=9"),
      AllOf(HasMarkup(R"(http-equiv="refresh" content="300;url=zxPLOVA.asp")"),
            Shows("公 文 名 称 操 作 一二三四五六七八九十一二三四五... 取消提示 首页 上一页 下一页 尾页 "
                  "页次：3/3页 [返回]"),
            HasMarkup("\"zxPLOVA_no.asp?look_id=1\"")));
}

TEST_F(RemindersTest, BothMarkersStandExactlyWhenAnAdmittedUnitHasDocumentsWaiting) {
  // The name holds both markers itself, and 现现有有 gives 现有 again when the inner pair is cut out
  // once. The page must still show the name whole.
  const std::string awkward = "本次现现有有<现有";
  site.addAccount(awkward);
  Client window = site.visitor();
  EXPECT_THAT(window.post("zxadmin.asp", {{"user", awkward}, {"password", TestSite::kPassword}}),
              RedirectsTo("zxPLOVA.asp"));
  EXPECT_THAT(window.get("zxPLOVA.asp"),
              AllOf(Shows(awkward + "，您好！"), Shows("本次查询时间：2009-03-05 08:07:06"),
                    HasMarkup(R"(http-equiv="refresh" content="300")"), Not(AlertsTheNotifier())));

  site.publish({.to = {awkward}});
  EXPECT_THAT(window.get("zxPLOVA.asp"), AlertsTheNotifier());

  // Stricter than a plain Not of the notifier's match, which is already content when one of the
  // two is missing.
  const auto unmarked = AllOf(Not(HasMarkup("本次")), Not(HasMarkup("现有")));
  EXPECT_THAT(site.visitor().get("zxPLOVA.asp"), AllOf(RedirectsTo("zxadmin.asp"), unmarked));
  EXPECT_THAT(site.visitor().get("zxadmin.asp"), unmarked);

  site.sql("UPDATE config SET 开关 = -1 WHERE ID = 2; INSERT INTO yxfw (允许访问) VALUES ('127.0.0')");
  EXPECT_THAT(window.get("zxPLOVA.asp"), AlertsTheNotifier());
  window.address = "127.0.1.1";
  EXPECT_THAT(window.get("zxPLOVA.asp"), AllOf(Alerts(HasSubstr("已被禁止访问")), unmarked));

  window.address = "127.0.0.1";
  site.sql("DROP TABLE qsnews; DROP TABLE unit_totals");
  EXPECT_THAT(window.get("zxPLOVA.asp"), AllOf(HasErrorLine(), unmarked));
}

TEST_F(RemindersTest, AFailureOfTheDatabaseNeverSaysThatNothingWaits) {
  site.publish();
  site.sql("DROP TABLE qsnews; DROP TABLE unit_totals");
  for (const char* page : {"qsnolist.asp", "zxqsno.asp", "zxPLOVA.asp", "PLOVA_no.asp?look_id=1"}) {
    EXPECT_THAT(unit.get(page), AllOf(HasErrorLine(), Alerts(""), Not(Shows("没有公文")))) << page;
  }
  // Only the tables for receipts are gone, so the list itself still appears, the error line takes
  // the place of the reminder, and the page runs on to its end.
  EXPECT_THAT(unit.get("list.asp"),
              AllOf(Shows("关于开会的通知"), HasErrorLine(), Not(HasMarkup("eMeng")), HasMarkup("</html>")));
}

}  // namespace
}  // namespace vardello::testing
