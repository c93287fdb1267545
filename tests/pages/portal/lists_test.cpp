// The home page with its rankings, and the other lists that need no sign-in.
#include <fmt/format.h>

#include <random>

#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

using ::testing::SizeIs;

struct PublicListsTest : SiteTest {
  // Every request comes from a new visitor, so no list can depend on a session or on an earlier
  // request.
  Reply get(std::string_view target) const { return site.visitor().get(target); }

  Client author = site.signIn("办公室");
};

TEST_F(PublicListsTest, EachHasItsOwnOrderSizeAndFilter) {
  // Documents 4, 8 and 12 get LB 2, the rest LB 1.
  for (int id = 1; id <= 12; ++id) site.publish(author, {.more = {{"LB", id % 4 == 0 ? "2" : "1"}}});
  // Document 2 is pinned and so leads the lists that heed this. Document 11 is no longer open for
  // signing and so drops out of qsing.asp.
  site.sql("UPDATE news SET 置顶 = 1 WHERE ID = 2; UPDATE news SET 签收状态 = -1 WHERE ID = 11");

  // The filter lb works only together with lx=true. qsing.asp ignores both the filter and the pin.
  // dy.asp shows five rows and ignores the page number, so page=2 still begins with the pinned
  // document.
  const std::pair<const char*, std::vector<std::int64_t>> lists[] = {
      {"", {2, 12, 11, 10, 9, 8, 7, 6, 5, 4}},
      {"index.asp?page=9", {3, 1}},
      {"index.asp?lx=true&lb=2", {12, 8, 4}},
      {"qtlist.asp?lx=&lb=2", {2, 12, 11, 10, 9, 8, 7, 6, 5, 4}},
      {"qtlist.asp?page=2", {3, 1}},
      {"qtlist.asp?lx=true&lb=2", {12, 8, 4}},
      {"qsing.asp?lx=true&lb=2", {12, 10, 9, 8, 7, 6, 5, 4, 3, 2}},
      {"qsing.asp?page=2", {1}},
      {"dy.asp?page=2", {2, 12, 11, 10, 9}},
      {"dy.asp?lx=true&lb=2", {12, 8, 4}},
  };
  for (const auto& [target, ids] : lists) EXPECT_EQ(listedDocuments(get(target)), ids) << target;

  // The links to other pages carry lxname along, with each & escaped for the attribute.
  EXPECT_THAT(get("index.asp?lxname=a"), AllOf(Shows("共12篇公文 10篇公文/页"),
                                               HasMarkup("qtlist.asp?page=2&amp;lb=&amp;lx=&amp;lxname=a")));
  EXPECT_THAT(get("qsing.asp"), AllOf(Shows("页次：1/2页 共为您找到[签收中]的11篇公文 10篇公文/页"),
                                      HasMarkup("href=\"qsing.asp?page=2\"")));
}

TEST_F(PublicListsTest, AnyPageNumberLeadsToAPageThatExists) {
  // Twenty documents fill exactly two pages of ten, so every number below must give ten rows,
  // whichever page it leads to.
  for (int i = 0; i < 20; ++i) site.publish(author);

  // The page right after a full last page is the first one again; halves round to the even neighbour.
  const std::pair<const char*, const char*> shown[] = {
      {"", "1/2"},    {"0", "1/2"},   {"-3", "1/2"}, {"abc", "1/2"}, {"40000", "1/2"}, {"0.5", "1/2"},
      {"1.5", "2/2"}, {"2.5", "2/2"}, {"2", "2/2"},  {"3", "1/2"},   {"4", "2/2"},     {"99", "2/2"}};
  // With two pages, 0.5 rounds to 0 and gives the first page, 1.5 and 2.5 both round to 2. 3 is
  // the page right after the last and gives 1, while 4 and 99 give 2. 40000 is treated like text
  // that is no number.
  for (const auto& [wanted, position] : shown) {
    const Reply list = get(fmt::format("qtlist.asp?page={}", wanted));
    EXPECT_THAT(list, Shows(fmt::format("页次：{}页", position))) << wanted;
    EXPECT_THAT(listedDocuments(list), SizeIs(10)) << wanted;
  }
  EXPECT_EQ(listedDocuments(get("qtlist.asp?page=2")).front(), 10);
}

TEST_F(PublicListsTest, ARowTellsTheStateAndCutsALongTitle) {
  const std::string title = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九";
  site.publish(author, {.title = "甲", .more = {{"fs", "1"}}});
  site.publish(author, {.title = "乙"});
  site.publish(author, {.title = title});
  site.sql("UPDATE news SET 签收状态 = -1 WHERE ID = 2");

  // The cell cuts the title, but its title attribute must keep it whole. The three rows show the
  // three states: open, finished and without receipts.
  EXPECT_THAT(get("index.asp"), AllOf(HasMarkup("title=\"" + title + "\""),
                                      Shows("五六七八... 通知 办公室 2009-03-05　08:07:06 签收中 签收详情 "
                                            "乙 通知 办公室 2009-03-05　08:07:06 签收完毕 签收详情 "
                                            "甲 通知 办公室 2009-03-05　08:07:06 无需签收 无需签收")));
  EXPECT_THAT(
      get("dy.asp"),
      Shows("十一二三... 签收中 签收详情 03-05 乙 签收完毕 签收详情 03-05 甲 无需签收 无需签收 03-05"));
}

TEST_F(PublicListsTest, MarkersShowADocumentsPropertiesAndItIsNewForTwoDays) {
  // Names the marker images in the title cell of the first row, in the order they stand there.
  // Without a row, at(0) throws and the test fails.
  const auto markers = [&] {
    const auto titleCell = between(get("qtlist.asp").text, "align=\"left\">", "</td>").at(0);
    return between(titleCell, "images/", ".gif");
  };
  site.publish(author);
  // The last second of the day after publishing. The mark goes by calendar days and not by 48
  // hours: one second later, less than 40 hours after publishing, it is gone.
  site.clock.advance(*parseMoment("2009-03-06 23:59:59") - site.clock.now());
  EXPECT_THAT(markers(), ElementsAre("new"));
  site.clock.advance(std::chrono::seconds(1));
  EXPECT_THAT(markers(), IsEmpty());

  author = site.signIn("办公室");
  author.upload("a.pdf", "text");
  site.publish(author, {.classified = true, .limitDays = 1, .feedbackHours = "1"});
  // This pins the older document as well, so the newer one with all the properties stays in the
  // first row.
  site.sql("UPDATE news SET 置顶 = 1");
  EXPECT_THAT(markers(), ElementsAre("dzd", "fujian", "mi", "qsxs", "fkxs", "new"));

  // Only the one mark of "none" means that there is no attachment.
  site.sql("UPDATE news SET 附件 = '', 置顶 = 0, 涉密 = 0, 签收 = 0, 反馈 = 0");
  // An empty column differs from the mark of "none", so fujian stays while the other four markers
  // go.
  EXPECT_THAT(markers(), ElementsAre("fujian", "new"));
}

TEST_F(PublicListsTest, AnEmptyListSaysSoAndAFailedOneDoesNot) {
  // Three pages say in their text that the list is empty; qsing.asp says it in an alert.
  const std::pair<const char*, ::testing::Matcher<const Reply&>> whenEmpty[] = {
      {"index.asp", Shows("没 有 公 文")},
      {"qtlist.asp", Shows("没 有 公 文")},
      {"qsing.asp", Alerts("没有找到“签收中”的公文！")},
      {"dy.asp", Shows("还 没 有 任 何 公 文")}};
  for (const auto& [page, saysSo] : whenEmpty) EXPECT_THAT(get(page), AllOf(saysSo, Not(Shows("页次"))));

  site.sql("DROP TABLE news; DROP TABLE list_lengths");
  for (const auto& [page, saysSo] : whenEmpty) EXPECT_THAT(get(page), AllOf(HasErrorLine(), Not(saysSo)));
  // Only the list fails: the rest of the home page, including the ranking of the signers, still
  // has to appear.
  EXPECT_THAT(get("index.asp"), AllOf(HasMarkup("btkey"), HasMarkup("TNDRL.RAR"), Shows("签 收 排 行 榜")));
}

struct RankingsTest : PublicListsTest {
  // Each unit as "rank|name|done|missing".
  std::vector<std::string> board(int number) const {
    // Board 1 ranks signing, board 2 feedback. The block runs from the board's id to the next
    // closing div, and at(0) throws when the board is not shown.
    const auto block = between(get("index.asp").text, fmt::format("id=\"c{}\"", number), "</div>").at(0);
    std::vector<std::string> units;
    for (const auto& cells : between(block, "class=\"unnamed143\"", "\r\n")) {
      // The split at the class removed the start of the first cell's tag, so "<td" is put back in
      // front for that cell to be found like the others.
      units.push_back(fmt::to_string(fmt::join(between("<td" + cells, "<td>", "</td>"), "|")));
    }
    return units;
  }

  // Works out a board anew from the receipts, in the form that board() gives. The state column is
  // summed for what is done, its zeros for what is missing; the condition picks the receipts that
  // count. Equal units are ordered by name.
  std::vector<std::string> counted(std::string_view state, std::string_view condition) const {
    return site.sql(fmt::format(R"(
        SELECT row_number() OVER (ORDER BY sum({0}) DESC, sum({0} = 0), 单位), 单位, sum({0}), sum({0} = 0)
        FROM qsnews WHERE {1} GROUP BY 单位 ORDER BY 1)",
                                state, condition));
  }
};

TEST_F(RankingsTest, PutWhoeverDidMostFirstAndThenWhoeverMissesFewest) {
  const auto first = site.publish(author, {.to = {"一中", "二中", "三中"}});
  const auto second = site.publish(author, {.to = {"一中", "三中"}, .feedbackHours = "1"});
  for (const char* unit : {"一中", "二中", "三中"}) site.signFor(first, unit);
  site.signFor(second, "三中");
  site.feedBack(second, "三中", "准时");
  site.clock.advance(std::chrono::hours(1));
  // One hour after publishing the time for feedback is over, so this late one still counts as
  // missing: 一中 stands at 0 done and 1 missing.
  site.feedBack(second, "一中", "迟到");

  // 二中 and 一中 have each signed one document, but 一中 has left one unsigned and so comes after.
  EXPECT_THAT(board(1), ElementsAre("1|三中|2|0", "2|二中|1|0", "3|一中|1|1"));
  EXPECT_THAT(board(2), ElementsAre("1|三中|1|0", "2|一中|0|1"));
}

TEST_F(RankingsTest, EachIsShownOnlyWhileItsSwitchIsOn) {
  site.sql("UPDATE config SET 开关 = 0 WHERE ID = 3");
  EXPECT_THAT(get("index.asp"), AllOf(Not(Shows("签 收 排 行 榜")), Shows("反 馈 排 行 榜")));
  // In SQL the comparison gives 1 or 0, so row 3 becomes -1, which is on, and every other row
  // above 2 becomes 0, which is off.
  site.sql("UPDATE config SET 开关 = -(ID = 3) WHERE ID > 2");
  EXPECT_THAT(get("index.asp"), AllOf(Shows("签 收 排 行 榜"), Not(Shows("反 馈 排 行 榜"))));
}

TEST_F(RankingsTest, EqualACountOfTheReceiptsAfterEveryStepOfAMixedRun) {
  const std::vector<std::string> units = {"一中", "二中", "三中", "人事科"};
  std::mt19937 random(1);  // NOLINT(cert-msc32-c,cert-msc51-cpp): a failure must be repeatable
  // Units are drawn without regard to what came before, so a document may name one unit twice, and
  // a unit may sign or answer twice or for a document it never received. The totals must survive
  // all of these.
  const auto anyUnit = [&] { return units[random() % units.size()]; };
  const auto anyHours = [&] { return std::array{"", "0", "9"}[random() % 3]; };

  std::vector<std::int64_t> ids;
  const auto remove = [&](std::int64_t id) {
    EXPECT_THAT(author.get(fmt::format("dele_gongwen.asp?dele_id={}", id)), RedirectsTo("editlist.asp"));
    std::erase(ids, id);
  };
  for (int step = 0; step < 200; ++step) {
    // The 0 is never used as a document: with no ids left, the switch below is forced to publish.
    const auto id = ids.empty() ? 0 : ids[random() % ids.size()];
    switch (ids.empty() ? 0 : random() % 8) {
      case 0:
      case 1:
        ids.push_back(
            site.publish(author, {.to = {anyUnit(), anyUnit(), anyUnit()}, .feedbackHours = anyHours()}));
        break;
      case 2:
      case 3: site.signFor(id, anyUnit()); break;
      case 4:
      case 5: site.feedBack(id, anyUnit(), "收到"); break;
      case 6: {
        // An edit may switch feedback on or off or change its hours after units have already
        // answered, so the second board must follow.
        const Draft edited{.feedbackHours = anyHours(),
                           .more = {{"ID", std::to_string(id)}, {"bt", "改"}, {"nr", "改"}}};
        EXPECT_THAT(author.post("edit_to.asp", edited.form()), Alerts("修改成功！"));
        break;
      }
      default: remove(id);
    }
    // Checked after each step and with ASSERT, so the run stops at the first step that lets the
    // kept totals drift from the receipts.
    ASSERT_EQ(board(1), counted("签收状态", "1")) << "step " << step;
    ASSERT_EQ(board(2), counted("反馈状态", "是否反馈 = 1")) << "step " << step;
  }

  // Shows that the run gave every unit a place on the feedback board, so the comparisons above
  // were not merely between empty boards.
  EXPECT_THAT(board(2), SizeIs(units.size()));
  while (!ids.empty()) remove(ids.back());
  // With the last document gone, a unit has to leave the board altogether and not stay with zeros.
  EXPECT_THAT(board(1), IsEmpty());
  EXPECT_THAT(board(2), IsEmpty());
}

}  // namespace
}  // namespace vardello::testing
