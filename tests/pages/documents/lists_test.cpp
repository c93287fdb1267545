/*
 * Publishes documents into the site that the fixture builds for each test, reads list.asp and
 * editlist.asp through signed-in clients, and compares order, rows and links. States that
 * publishing can't produce, such as pins or older dates, are set by SQL before the pages are read.
 * The expected numbers are document IDs, which count from 1 in the order of the publish calls, so
 * moving such a call changes the expectations.
 */
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

struct DocumentListsTest : SiteTest {
  Client author = site.signIn("办公室");
  Client admin = site.signIn("admin");
};

TEST_F(DocumentListsTest, SayWhenThereIsNothingButNotWhenTheyFail) {
  // The document comes from another unit and has the default type, so each page is empty through
  // its own filter and not because the table is.
  site.publish({.from = "人事科"});
  EXPECT_THAT(author.get("list.asp?lx=true&lb=2"), AllOf(Shows("没 有 公 文"), Not(Shows("页次"))));
  EXPECT_THAT(author.get("editlist.asp"), AllOf(Shows("没 有 您 添 加 的 公 文"), Not(Shows("页次"))));
  site.sql("DROP TABLE news");
  EXPECT_THAT(author.get("list.asp"), AllOf(HasErrorLine(), Not(Shows("没 有")), HasMarkup("</html>")));
}

TEST_F(DocumentListsTest, ShowPinnedDocumentsFirstAndThenTheNewestTenToAPage) {
  for (int i = 0; i < 12; ++i) site.publish(author);
  // The pinned 5 and 2 take two of the ten places, then 12 down to 6 and 4 fill the other eight,
  // which leaves 3 and 1 for page two.
  site.sql("UPDATE news SET 置顶 = 1 WHERE ID IN (2, 5)");
  for (const std::string page : {"list.asp", "editlist.asp"}) {
    EXPECT_THAT(listedDocuments(author.get(page)), ElementsAre(5, 2, 12, 11, 10, 9, 8, 7, 6, 4));
    // Page 7 is past the end and falls back to page 2. The links must carry the filter along, or
    // turning the page would lose it.
    const Reply last = author.get(page + "?page=7&lx=true&lb=1&lxname=x");
    EXPECT_THAT(listedDocuments(last), ElementsAre(3, 1));
    EXPECT_THAT(last, AllOf(Shows("页次：2/2页"), Shows("共12篇公文 10篇公文/页"),
                            HasMarkup('"' + page + "?page=1&amp;lb=1&amp;lx=true&amp;lxname=x")));
  }
}

TEST_F(DocumentListsTest, NarrowToATypeAndForMaintenanceToTheOwnUnit) {
  site.publish(author);
  site.publish(author, {.more = {{"LX", "通报"}, {"LB", "2"}}});
  site.publish({.from = "人事科", .more = {{"LX", "通报"}, {"LB", "2"}}});
  EXPECT_THAT(listedDocuments(author.get("list.asp?lx=true&lb=2")), ElementsAre(3, 2));
  // Only the exact word true switches the filter on; with True the lb value is ignored and
  // document 1 appears too.
  EXPECT_THAT(listedDocuments(author.get("list.asp?lx=True&lb=2")), ElementsAre(3, 2, 1));
  EXPECT_THAT(listedDocuments(author.get("editlist.asp")), ElementsAre(2, 1));
  EXPECT_THAT(listedDocuments(author.get("editlist.asp?lx=true&lb=2")), ElementsAre(2));
  EXPECT_THAT(listedDocuments(admin.get("editlist.asp?lx=true&lb=2")), ElementsAre(3, 2));
}

TEST_F(DocumentListsTest, RowsShowTheStateOfSigningAndTheMarkers) {
  site.publish(author, {.to = {}, .title = "甲", .more = {{"fs", "1"}}});
  site.publish(author, {.title = "乙"});
  author.upload("a.doc", "附件");
  site.publish(author, {.title = "<丙>", .classified = true, .limitDays = 1, .feedbackHours = "1"});
  // Document 1 still reads 无需签收 although its state says complete: the way of signing wins over the
  // state.
  site.sql(R"(UPDATE news SET 发文日期 = '2009-03-03', 签收状态 = -1 WHERE ID < 3;
              UPDATE news SET 发文日期 = '2009-03-04', 置顶 = 1 WHERE ID = 3)");
  const Reply list = author.get("list.asp");
  EXPECT_THAT(list, Shows("<丙> 通知 办公室 2009-03-04　08:07:06 签收中 签收详情 "
                          "乙 通知 办公室 2009-03-03　08:07:06 签收完毕 签收详情 "
                          "甲 通知 办公室 2009-03-03　08:07:06 无需签收 无需签收"));
  // The inner cut keeps images outside the table out of the result. All six markers belong to
  // document 3, the others have none.
  EXPECT_THAT(between(between(list.text, "签收情况", "</table>").at(0), "alt=\"", "\""),
              ElementsAre("本公文已置顶", "本公文含有附件", "本公文涉密", "本公文已启用签收限时",
                          "本公文已启用公文反馈", "最新公文"));
  EXPECT_THAT(between(list.text, "qtlooker.asp?look_id=", "\""), ElementsAre("3", "2"));
}

TEST_F(DocumentListsTest, EachCutsTitlesAtItsOwnLength) {
  site.publish(author, {.title = "一二三四五六七八九十一二三四五六七八九十一二三四五六"});
  EXPECT_THAT(author.get("list.asp"), AllOf(Shows("十一二..."), HasMarkup("十一二三四五六\" target")));
  EXPECT_THAT(author.get("editlist.asp"), Shows("十一二三四五..."));
  // The numerals repeat after ten, so 七 after 十 can only come from the first run: the
  // administrator's cut falls after 17 characters.
  EXPECT_THAT(admin.get("editlist.asp"), Shows("十一二三四五六七..."));
}

TEST_F(DocumentListsTest, OnlyAColourCodeReachesTheStyle) {
  // The last value is as long as a real code, so a check of the length alone would let it through.
  for (const char* colour : {"#00aAfF", "red", "#000;top:0", "#00000;"}) {
    site.publish(author, {.more = {{"title_color", colour}}});
  }
  EXPECT_THAT(between(author.get("list.asp").text, "target=\"_blank\" style=\"", "\""),
              ElementsAre("color:#00aAfF"));
}

TEST_F(DocumentListsTest, OnlyTheSuperAdministratorIsOfferedThePin) {
  site.publish(author);
  site.publish(author);
  site.sql("UPDATE news SET 置顶 = 1 WHERE ID = 1");
  EXPECT_THAT(between(admin.get("editlist.asp").text, "data-answered=\"zhiding.asp?zhiding_id=", "\""),
              ElementsAre("1&amp;doing=no", "2&amp;doing=yes"));
  EXPECT_THAT(author.get("editlist.asp"), AllOf(Shows("发文时间 修改 删除"), Not(HasMarkup("zhiding.asp"))));
}

}  // namespace
}  // namespace vardello::testing
