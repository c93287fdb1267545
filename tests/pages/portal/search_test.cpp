/*
 * Runs each search test against two result pages. A search is a form posted by a signed-in author,
 * with leixing choosing the title search (bt) or the advanced one (gj); the matchers then read the
 * listed documents, the alert or the pager from the reply. Expected numbers are IDs in order of
 * publishing, so adding or moving a publish call shifts them.
 */
#include <fmt/format.h>

#include "platform/text.h"
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

struct Results {
  std::string page;
  std::size_t pageSize;
  std::string stepBack;
};

void PrintTo(const Results& results, std::ostream* out) { *out << results.page; }

struct SearchTest : SiteTest, ::testing::WithParamInterface<Results> {
  Reply search(const std::string& mode, const Form& keys) {
    return author.post(GetParam().page, with(keys, {{"leixing", mode}}));
  }
  // Sends the mode with blanks around it, so these searches also depend on the page trimming
  // leixing.
  std::vector<std::int64_t> titled(const std::string& key) {
    return listedDocuments(search(" bt ", {{"btkey", key}}));
  }

  Client author = site.signIn("办公室");
};

INSTANTIATE_TEST_SUITE_P(, SearchTest,
                         ::testing::Values(Results{"search_to.asp", 20, "window.history.go(-1)"},
                                           Results{"search_list_to.asp", 10, "history.back()"}));

TEST_P(SearchTest, TitleKeysMatchLiterallyButInAnyCase) {
  for (const char* title : {"完成100%", "a_b", "AxB 1000", "it's \"x\" \\"}) {
    site.publish(author, {.title = title});
  }
  // "AxB 1000" contains 100 but not 100%, so finding 1 alone shows that % is no wildcard; the next
  // key does the same for the underscore.
  EXPECT_THAT(titled("100%"), ElementsAre(1));
  EXPECT_THAT(titled("A_B"), ElementsAre(2));
  EXPECT_THAT(titled("axb"), ElementsAre(3));
  EXPECT_THAT(titled("'s \"x\" \\"), ElementsAre(4));
  // A blank is a key too: only titles 3 and 4 contain one, and the newer is listed first.
  EXPECT_THAT(titled(" "), ElementsAre(4, 3));
}

TEST_P(SearchTest, AdvancedKeysAllHaveToHoldAndTheLatestDayComesFirst) {
  site.publish({.to = {"一中"}, .from = "人事科", .classified = true});
  site.publish(author, {.to = {"二中"}, .limitDays = 1, .more = {{"LX", "通报"}}});
  site.publish(author, {.feedbackHours = "1"});
  site.publish(author, {.to = {}, .more = {{"fs", "1"}}});
  // The days are now 1: 10-01, 2 and 3: 03-05, 4: 03-04, which gives the order 1, 3, 2, 4; 置顶 does
  // not lift 4.
  site.sql(R"(UPDATE news SET 发文日期 = '2009-10-01' WHERE ID = 1;
              UPDATE news SET 发文日期 = '2009-03-04', 置顶 = 1 WHERE ID = 4)");

  // The advanced search ignores btkey. A date range includes both its ends, but a start without an
  // end excludes nothing.
  const std::pair<Form, std::vector<std::int64_t>> cases[] = {
      {{{"lxkey", "报"}, {"btkey", "不算"}}, {2}},
      {{{"dwkey", "人事"}}, {1}},
      {{{"qskey", "一中"}}, {1, 3}},
      {{{"ztkey", "1"}}, {4}},
      {{{"ztkey", "0"}}, {1, 3, 2}},
      {{{"smkey", "1"}}, {1}},
      {{{"xskey", "1"}}, {2}},
      {{{"fkkey", "1"}}, {3}},
      {{{"qskey", "中"}, {"smkey", "0"}, {"xskey", "0"}}, {3}},
      {{{"kskey", "2009-03-05"}, {"jskey", "2009-03-05"}}, {3, 2}},
      {{{"kskey", "2009-3-5"}, {"jskey", "2009/10/1"}}, {1, 3, 2}},
      {{{"kskey", "2010-01-01"}}, {1, 3, 2, 4}}};
  for (const auto& [keys, found] : cases) {
    EXPECT_EQ(listedDocuments(search("gj", keys)), found) << ::testing::PrintToString(keys);
  }
}

TEST_P(SearchTest, AsksForAKeyOfItsOwnMode) {
  EXPECT_THAT(search("bt", {{"lxkey", "通知"}}),
              AllOf(Alerts("标题搜索：请输入[公文名称]关键字！"), HasMarkup(GetParam().stepBack)));
  EXPECT_THAT(search("gj", {{"btkey", "通知"}}),
              AllOf(Alerts("高级搜索：请最少选择或填写一个选项！"), GoesBack()));
  // The mode is trimmed but its case counts, so BT is not the title search.
  site.publish(author);
  EXPECT_THAT(listedDocuments(search("BT", {{"btkey", "通知"}})), IsEmpty());
}

TEST_P(SearchTest, RepeatsTheConditionsThatFoundNothing) {
  site.publish(author);
  // Copied raw, this key would end the script; the alert must still show it unchanged.
  const std::string hostile = "');</script>\\\"";
  EXPECT_THAT(
      search("bt", {{"btkey", hostile}}),
      AllOf(Alerts("【 标题搜索：没有找到相关公文！】\n\n[ 下列条件不匹配：]\n\n[×]公文名称：" + hostile),
            HasMarkup(GetParam().stepBack), Not(HasMarkup("');</script>"))));
  const Form all = {{"jskey", "2"}, {"kskey", "1"},  {"fkkey", "x"},  {"xskey", "0"}, {"smkey", "1"},
                    {"ztkey", "0"}, {"qskey", "丙"}, {"dwkey", "乙"}, {"lxkey", "甲"}};
  EXPECT_THAT(
      search("gj", all),
      Alerts("【 高级搜索：没有找到相关公文！】\n\n[ 下列条件不匹配：]\n\n[×]公文类型：甲\n\n[×]发文单位：乙"
             "\n\n[×]接收单位：丙\n\n[×]签收状态：签收中\n\n[×]是否涉密：是\n\n[×]是否限时：否"
             "\n\n[×]是否反馈：\n\n[×]发文日期：1 至 2"));
  // February 30 does not exist, so the search finds nothing, although the document of 2009-03-05
  // lies before the end date.
  EXPECT_THAT(search("gj", {{"kskey", "2009-02-30"}, {"jskey", "2009-12-31"}}),
              Alerts(HasSubstr("没有找到")));

  // A failing query must give the error line, not the alert that nothing was found.
  site.sql("DROP TABLE news");
  EXPECT_THAT(search("bt", {{"btkey", "通知"}}), AllOf(HasErrorLine(), Alerts("")));
}

TEST_P(SearchTest, ThePagerCarriesTheSearchToTheNextPage) {
  const std::size_t size = GetParam().pageSize;
  // One match more than a page holds, so page 2 has just the oldest, ID 1; the document published
  // next does not match.
  for (std::size_t i = 0; i <= size; ++i) site.publish(author, {.title = "甲'&+乙"});
  site.publish(author);

  const Reply first = search(" bt ", {{"btkey", "'&+乙"}, {"smkey", "1"}});
  EXPECT_EQ(listedDocuments(first).size(), size);
  EXPECT_THAT(first, Shows(fmt::format("页次：1/2页 共为您找到 {}篇公文 {}篇公文/页", size + 1, size)));

  // The link carries smkey although a title search does not filter by it. The key is escaped from
  // its GB bytes, 乙 being D2 D2.
  const std::string next =
      GetParam().page +
      "?page=2&leixing=bt&btkey=%27%26%2B%D2%D2&lxkey=&dwkey=&qskey=&ztkey=&kskey=&jskey="
      "&smkey=1&xskey=&fkkey=";
  EXPECT_THAT(first, HasMarkup(fmt::to_string(fmt::join(split(next, "&"), "&amp;"))));
  EXPECT_THAT(listedDocuments(author.get(next)), ElementsAre(1));
}

}  // namespace
}  // namespace vardello::testing
