/*
 * Checks how a unit signs for a document through qsto.asp, from the form that is posted to the row
 * kept in qsnews and the pages that show it. A signature belongs to the document numbered by
 * look_id or, when the form has no such field, to the one that the session remembers. The tests
 * move a shared test clock forward to reach deadlines and compare stored rows as well as alerts,
 * since a refusal must leave the data as it was. Document numbers follow the order of publishing.
 */
#include <fmt/format.h>

#include "tests/support/at_once.h"
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

using SignForTest = SiteTest;

constexpr const char* kSigned = "您已成功签收本公文！";
constexpr const char* kSignedBefore = "您已签收过本公文，请勿重复签收！";
constexpr const char* kNotListed = "您输入的用户名无权签收本公文，请核实本公文签收名单中，有无您的所属单位！";
// Lists only rows that are signed, as document|unit|signer, so a test can compare the whole
// outcome in one match.
constexpr const char* kSignatures = "SELECT reid, 单位, 签收人 FROM qsnews WHERE 签收状态 = 1 ORDER BY ID";

// Fills in a valid form without look_id; changes replace or add fields, so a test names only what
// matters to it.
Form signature(const std::string& unit, const Form& changes = {}) {
  return with({{"用户名", unit}, {"密码", TestSite::kPassword}, {"签收人", "张三"}}, changes);
}

TEST_F(SignForTest, RecordsWhoSignedWhenAndFromWhereAndOnlyOnce) {
  site.publish();
  site.clock.advance(std::chrono::minutes(1));
  // The password is accepted with blanks around it. The value of tz decides where the visitor
  // lands: qs leads to the status view, qt back to the document.
  EXPECT_THAT(site.visitor("127.0.0.9")
                  .post("qsto.asp?tz=qs", signature("二中", {{"look_id", "1"}, {"密码", " secret "}})),
              AllOf(Alerts(kSigned), GoesTo("qtlooker.asp?look_id=1")));

  site.clock.advance(std::chrono::minutes(1));
  EXPECT_THAT(
      site.visitor().post("qsto.asp?tz=qt", signature("二中", {{"look_id", "1"}, {"签收人", "王五"}})),
      AllOf(Alerts(kSignedBefore), GoesTo("qtdisp.asp?disp_id=1")));
  // The first signature stands: the time is one minute after the clock's start at 08:07:06, and
  // neither 王五 nor the second minute has replaced anything.
  EXPECT_THAT(site.sql("SELECT 单位, 签收状态, 签收人, 签收时间, ip FROM qsnews"),
              ElementsAre("一中|0|||", "二中|1|张三|2009-03-05 08:08:06|127.0.0.9"));
}

TEST_F(SignForTest, ARefusalChangesNothing) {
  const auto id = site.publish();
  site.signFor(id, "二中");
  // Taken after 二中 has signed, so the comparison at the end also covers that row.
  const auto before = site.contents();

  // Names must match a listed unit exactly: a trailing blank already makes 一中 a stranger, and the
  // quote is plain text.
  for (const char* stranger : {"三中", "一中 ", "", "' OR 1 --"}) {
    EXPECT_THAT(site.signFor(id, stranger), AllOf(Alerts(kNotListed), GoesTo("qtdisp.asp?disp_id=1")));
  }
  // 二中 has signed already but still hears of the password, so the password is checked before the
  // earlier signature.
  for (const char* unit : {"一中", "二中"}) {
    EXPECT_THAT(site.signFor(id, unit, "Secret"),
                AllOf(Alerts("您输入的用户名有权签收本公文，但密码错误，请重新输入密码！"), GoesBack()));
  }
  // Without tz, or with it in capitals, the page does nothing and answers with an empty body.
  for (const char* target : {"qsto.asp", "qsto.asp?tz=QS"}) {
    EXPECT_EQ(site.visitor().post(target, signature("一中", {{"look_id", "1"}})).text,
              "<html>\r\n<head>\r\n<title>Vardello >> 用户签收</title>\r\n</head>\r\n<body>\r\n</body>\r\n"
              "</html>\r\n");
  }
  EXPECT_THAT(site.signFor(id + 1, "一中"), HasErrorLine());
  EXPECT_THAT(site.visitor().post("qsto.asp?tz=qt", signature("一中")), HasErrorLine());
  EXPECT_EQ(site.contents(), before);
}

TEST_F(SignForTest, IsAcceptedOnTheDeadlineDayAndRefusedAfterIt) {
  const auto unlimited = site.publish();
  // The day of publishing counts as the first. The second document is published on 03-06, where
  // the first round left the clock, so its 5 days are 03-06 to 03-10. The rounds therefore depend
  // on their order.
  for (const auto& [days, deadline, dayAfter] :
       {std::tuple(1, "2009-03-05", "2009-03-06"), std::tuple(5, "2009-03-10", "2009-03-11")}) {
    const auto id = site.publish({.limitDays = days});
    site.clock.advance(*parseMoment(deadline, "23:59:59") - site.clock.now());
    EXPECT_THAT(site.signFor(id, "一中"), Alerts(kSigned));

    site.clock.advance(std::chrono::seconds(1));
    const auto dates = fmt::format("现在日期：[{}] 签收截至日期：[{}]", dayAfter, deadline);
    // 三中 is not on the list, yet it gets the same answer as 二中: the deadline is checked before the
    // list.
    for (const char* unit : {"二中", "三中"}) {
      EXPECT_THAT(site.signFor(id, unit), AllOf(Alerts(dates + "，签收超时！"), GoesBack()));
    }
    for (const char* page : {"qtlooker.asp?look_id=", "qtdisp.asp?disp_id="}) {
      EXPECT_THAT(site.visitor().get(page + std::to_string(id)),
                  Shows(dates + " 已签收单位共[1]个,未签收单位共[1]个"));
    }
  }
  // A document published without limitDays has no deadline, however late the signature comes.
  site.clock.advance(std::chrono::days(400));
  EXPECT_THAT(site.signFor(unlimited, "一中"), Alerts(kSigned));
}

TEST_F(SignForTest, IsForTheDocumentOfItsFormAndOtherwiseForTheOneOpenedLast) {
  for (int i = 0; i < 3; ++i) site.publish();
  Client unit = site.visitor();
  const Reply first = unit.get("qtdisp.asp?disp_id=1");
  const Reply second = unit.get("qs.asp?look_id=2");
  // Makes 3 the remembered document, so the two forms opened earlier can reach 1 and 2 only
  // through the number they carry.
  unit.get("qtdisp.asp?disp_id=3");

  for (const Reply& form : {first, second}) {
    const auto carried = between(form.text, R"(name="look_id" value=")", "\"").at(0);
    unit.post("qsto.asp?tz=qt", signature("一中", {{"look_id", carried}}));
  }
  // A number that cannot be read must not fall back on the session's.
  EXPECT_THAT(unit.post("qsto.asp?tz=qt", signature("一中", {{"look_id", ""}})), HasErrorLine());
  // Has no look_id at all, unlike the empty one above, and so goes to document 3.
  unit.post("qsto.asp?tz=qt", signature("二中"));
  EXPECT_THAT(site.sql(kSignatures), ElementsAre("1|一中|张三", "2|一中|张三", "3|二中|张三"));
}

// A document opened from a bookmark or another site's link is not remembered, so its form carries its number;
// and another site's page, which can make the browser open any document, cannot choose the one that a form
// without a number is for.
TEST_F(SignForTest, OpenedFromElsewhereIsForTheDocumentOfItsFormAndMovesNoOtherSignature) {
  for (int i = 0; i < 3; ++i) site.publish();
  Client unit = site.visitor();
  unit.get("qtdisp.asp?disp_id=1");
  // The copy keeps the cookies and so acts in the same session, while its headers can change
  // without touching unit.
  Client elsewhere = unit;
  elsewhere.headers = {{"Referer", "http://www.office.test/list.asp"}};
  elsewhere.get("qtdisp.asp?disp_id=3");
  elsewhere.get("qs.asp?look_id=3");
  Client bookmark = unit;
  bookmark.namesTheSite = false;
  const Reply opened = bookmark.get("qtdisp.asp?disp_id=2");

  const auto carried = between(opened.text, R"(name="look_id" value=")", "\"");
  // Each also holds for an empty list; it is at(0) below that fails when the page has no form.
  EXPECT_THAT(carried, ::testing::Each("2"));
  EXPECT_THAT(unit.post("qsto.asp?tz=qt", signature("一中", {{"look_id", carried.at(0)}})), Alerts(kSigned));
  // Goes to 1, the last document opened from within the site; had the other visits counted, it
  // would be 2 or 3.
  unit.post("qsto.asp?tz=qt", signature("二中"));
  EXPECT_THAT(site.sql(kSignatures), ElementsAre("1|二中|张三", "2|一中|张三"));
}

TEST_F(SignForTest, TheFormOfItsOwnRemembersOnlyANumberThatItCanRead) {
  for (int i = 0; i < 2; ++i) site.publish();
  Client unit = site.visitor();
  // 2.5 is read as 2, which the redirect to look_id=2 below confirms.
  EXPECT_THAT(unit.get("qs.asp?look_id=2.5"), Shows("用户名： 密 码： 签收人："));
  // The last value is one more than a signed 32-bit number can hold. None of the three may replace
  // the remembered 2.
  for (const char* bad : {"", "abc", "2147483648"}) {
    EXPECT_THAT(unit.get("qs.asp", {{"look_id", bad}}), AllOf(HasErrorLine(), Not(HasMarkup("<form"))));
  }
  EXPECT_THAT(unit.post("qsto.asp?tz=qs", signature("一中")), GoesTo("qtlooker.asp?look_id=2"));

  // Opening the form without a number forgets the remembered one. 二中 has not signed for 2 yet, so
  // its post would succeed if 2 were still kept.
  EXPECT_THAT(unit.get("qs.asp"), HasMarkup("<form"));
  EXPECT_THAT(unit.post("qsto.asp?tz=qs", signature("二中")), HasErrorLine());
}

TEST_F(SignForTest, OfSeveralAtTheSameMomentExactlyOneIsRecorded) {
  for (int round = 0; round < 10; ++round) {
    const auto id = std::to_string(site.publish());
    const auto alerts = atOnce(6, [&](int i) {
      // Each request signs with its own index, so the stored name tells which one was recorded and
      // can be compared with the position of the one confirmation.
      return alertOf(site.visitor().post(
          "qsto.asp?tz=qt", signature("一中", {{"look_id", id}, {"签收人", std::to_string(i)}})));
    });
    EXPECT_EQ(std::ranges::count(alerts, kSignedBefore), 5);
    const auto winner = std::ranges::find(alerts, kSigned) - alerts.begin();
    EXPECT_EQ(site.sql(kSignatures).back(), fmt::format("{}|一中|{}", id, winner));
  }
}

TEST_F(SignForTest, OneThatCouldNotBeStoredIsNotConfirmed) {
  const auto id = site.publish();
  // In SQLite, FAIL stops the statement without undoing what it has changed, and an AFTER trigger
  // runs once the row is updated. The signature is therefore gone only if the page rolls it back.
  site.sql("CREATE TRIGGER full AFTER UPDATE ON qsnews BEGIN SELECT RAISE(FAIL, 'disk full'); END");
  EXPECT_THAT(site.signFor(id, "一中"), AllOf(HasErrorLine(), Alerts("")));
  EXPECT_THAT(site.sql(kSignatures), IsEmpty());
}

TEST_F(SignForTest, TheStatusViewListsTheUnitsInTheirOrderEvenForAClassifiedDocument) {
  // The recipients are given in another order than the view shows: 一中, 二中, 三中 is the units' own
  // order.
  const auto id = site.publish({.to = {"三中", "一中", "二中"}, .classified = true});
  site.visitor().post("qsto.asp?tz=qs", signature("二中", {{"look_id", "1"}, {"签收人", "<b>"}}));

  const Reply view = site.visitor().get("qtlooker.asp?look_id=" + std::to_string(id));
  EXPECT_THAT(view, Shows("签收单位 签收情况 签收人 签收时间 签收IP 一中 请签收 "
                          "二中 已签收 <b> 2009-03-05 08:07:06 127.0.0.1 三中 请签收 "
                          "已签收单位共[1]个,未签收单位共[2]个"));
  // One link for each of the two units still to sign; 二中 has none.
  EXPECT_THAT(between(view.text, "href=\"qs.asp?", "\""), ElementsAre("look_id=1", "look_id=1"));
  EXPECT_THAT(view, Not(Shows("开会")));
  for (const char* bad : {"qtlooker.asp", "qtlooker.asp?look_id=x", "qtlooker.asp?look_id=2"}) {
    EXPECT_THAT(site.visitor().get(bad), HasErrorLine());
  }
}

// The last signature alone does not take a document off the list in qsing.asp; showing it on
// either page afterwards does. Each round therefore reads the list before and after that visit.
TEST_F(SignForTest, ADocumentIsCompleteOnceItIsShownWithNobodyLeftToSign) {
  Client reader = site.visitor();
  for (const char* page : {"qtlooker.asp?look_id=", "qtdisp.asp?disp_id="}) {
    const auto id = site.publish();
    site.signFor(id, "一中");
    // A visit while 二中 is still missing must not complete the document.
    EXPECT_THAT(reader.get(page + std::to_string(id)), Not(Shows("签收完毕")));
    site.signFor(id, "二中");
    EXPECT_THAT(listedDocuments(reader.get("qsing.asp")), ElementsAre(id));

    reader.get(page + std::to_string(id));
    EXPECT_THAT(reader.get("qsing.asp"), AllOf(Alerts("没有找到“签收中”的公文！"), GoesBack()));
  }
  // A complete document no longer offers the form that posts to qsto.asp.
  EXPECT_THAT(reader.get("qtdisp.asp?disp_id=2"),
              AllOf(Shows("未签收单位共[0]个 签收完毕"), Not(HasMarkup("qsto.asp"))));
}

}  // namespace
}  // namespace vardello::testing
