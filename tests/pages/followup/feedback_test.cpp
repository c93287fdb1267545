// Feedback from the unit that sends it, through its review, to the document's page.
#include <fmt/format.h>

#include "tests/support/at_once.h"
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

constexpr const char* kRecorded = "您的反馈已经成功记录，请等待审核！";
constexpr const char* kSentBefore = "您已反馈过本公文，请勿重复反馈！";
constexpr const char* kNothingToReview = "没 有 反 馈 需 要 审 核 ！";
// This and the next text stand in place of the feedback while readers may not see it.
constexpr const char* kUnderReview = "反馈内容：[内容]审核中…";
constexpr const char* kScreened = "反馈内容：[审核完毕]此反馈已被管理员屏蔽！";

// Document 1 asks 一中 (receipt 1) and 二中 (receipt 2) for feedback within 24 hours.
struct FeedbackTest : SiteTest {
  // Uses a new visitor for each call, so the page is the one shown without any sign-in.
  Reply page() const { return site.visitor().get("qtdisp.asp?disp_id=1"); }

  // Approves a receipt's feedback with tg or screens it with pb, and requires success. Decisions
  // that should fail are sent to fksh.asp directly.
  void decide(const std::string& doing, int receipt) {
    EXPECT_THAT(admin.get("fksh.asp", {{"doing", doing}, {"czid", std::to_string(receipt)}}),
                AllOf(Alerts("操作成功！"), GoesTo("fkshlist.asp")));
  }

  // Moves from the publication to the deadline itself, where feedback is already late. Signing in
  // again keeps later requests from depending on a session that is a day old.
  void passDeadline() {
    site.clock.advance(std::chrono::hours(24));
    admin = site.signIn("admin");
  }

  // Gives the numbers of the receipts, not of the documents, in the order of the list, taken from
  // the links for correcting them.
  std::vector<std::string> awaitingReview(const std::string& pageNumber = "1") {
    return between(admin.get("fkshlist.asp", {{"page", pageNumber}}).text, "fkedit.asp?ID=", "\"");
  }

  // Published while the fixture is being built, so the 24 hours run from before the test's first
  // line.
  const std::int64_t id = site.publish({.feedbackHours = "24"});
  Client admin = site.signIn("admin");
};

TEST_F(FeedbackTest, IsOnTimeUntilTheSecondBeforeTheDeadline) {
  // This makes it 08:07:05 on the next day, the last second that counts. One second later the
  // deadline is reached, and that is already late.
  site.clock.advance(std::chrono::hours(24) - std::chrono::seconds(1));
  EXPECT_THAT(site.feedBack(id, "一中", "早"), AllOf(Alerts(kRecorded), GoesTo("qtdisp.asp?disp_id=1")));
  site.clock.advance(std::chrono::seconds(1));
  EXPECT_THAT(site.feedBack(id, "二中", "迟"), Alerts(kRecorded));
  EXPECT_THAT(page(),
              Shows("反馈单位 反馈情况 反馈人 反馈时间 反馈IP "
                    "一中 [已反馈 反馈准时] 李四 2009-03-06 08:07:05 127.0.0.1 反馈内容：[内容]审核中… "
                    "二中 [未反馈 反馈超时] 李四 2009-03-06 08:07:06 127.0.0.1 反馈内容：[内容]审核中… "
                    "现在时间：[2009-03-06 08:07:06] 反馈截至时间[发文时间+24小时]：[2009-03-06 08:07:06] "
                    "[已反馈 反馈准时]单位共[1]个,[未反馈 反馈超时]单位共[1]个"));

  // What came on time is final; what came late may be replaced.
  site.clock.advance(std::chrono::seconds(1));
  EXPECT_THAT(site.feedBack(id, "一中", "再"), Alerts(kSentBefore));
  EXPECT_THAT(site.feedBack(id, "二中", " 再 "), Alerts(kRecorded));
  // The late text is replaced together with its time, keeps its spaces and stays marked 0.
  EXPECT_THAT(site.sql("SELECT 反馈状态, 反馈内容, 反馈时间 FROM qsnews"),
              ElementsAre("1|早|2009-03-06 08:07:05", "0| 再 |2009-03-06 08:07:07"));
}

TEST_F(FeedbackTest, WithNoHoursIsAlwaysLateAndWithEndlessHoursNever) {
  // With 0 hours the deadline is the moment of publication, so even an immediate answer is late.
  // The other two exceed what a date can hold and must not wrap round into the past.
  for (const char* hours : {"0", "9223372036854775807", "99999999999999999999999"}) {
    site.feedBack(site.publish({.to = {"一中"}, .feedbackHours = hours}), "一中", "收到");
  }
  EXPECT_THAT(site.sql("SELECT 反馈状态 FROM qsnews WHERE 反馈内容 <> ''"), ElementsAre("0", "1", "1"));
  // The fixture's document is number 1, so number 4 has the longest limit. Its deadline is capped
  // at the last second of the year 9999.
  EXPECT_THAT(site.visitor().get("qtdisp.asp?disp_id=4"), Shows("小时]：[9999-12-31 23:59:59]"));
}

TEST_F(FeedbackTest, IsRefusedInAFixedOrderAndThenChangesNothing) {
  site.feedBack(id, "一中", "收到");
  // Switched off only after 一中 has answered, so that several reasons for a refusal hold at once.
  // The replies then show which is checked first: the receiver list, the password, earlier
  // feedback, and last whether feedback is allowed.
  site.sql("UPDATE qsnews SET 是否反馈 = 0");
  const auto before = site.contents();

  EXPECT_THAT(site.feedBack(id, "三中", "甲"),
              AllOf(Alerts("您输入的用户名无权反馈，请核实本公文反馈名单中，有无您的所属单位！"),
                    GoesTo("qtdisp.asp?disp_id=1")));
  EXPECT_THAT(site.visitor().post("fk.asp", {{"look_id", "1"}, {"用户名", "一中"}, {"密码", "wrong"}}),
              AllOf(Alerts("您输入的用户名有权反馈，但密码错误，请重新输入密码！"), GoesBack()));
  EXPECT_THAT(site.feedBack(id, "一中", "甲"), Alerts(kSentBefore));
  EXPECT_THAT(site.feedBack(id, "二中", "甲"), Alerts("本公文不允许反馈，请勿非法反馈！"));
  // A stranger's form holds a megabyte at most; what was typed is still there when the browser steps back.
  const Reply tooLarge = site.feedBack(id, "二中", std::string(1 << 20, 'a'));
  // The text alone fills 1 << 20 = 1048576 bytes, and the other fields come on top.
  EXPECT_EQ(tooLarge.status, 413);
  EXPECT_THAT(tooLarge, AllOf(Alerts("提交的内容过大。"), GoesBack()));
  EXPECT_EQ(site.contents(), before);
}

TEST_F(FeedbackTest, IsForTheDocumentOfItsFormAndOtherwiseForTheOneOpenedLast) {
  site.publish({.feedbackHours = "24"});
  Client unit = site.visitor();
  // The form is taken from document 1 before the same client opens document 2, as with two windows
  // in one browser.
  const auto form = between(unit.get("qtdisp.asp?disp_id=1").text, "name=\"formfk\"", "</form>").at(0);
  unit.get("qtdisp.asp?disp_id=2");

  const Form fields = {{"用户名", "一中"}, {"密码", TestSite::kPassword}, {"反馈内容", "乙"}};
  const auto carried = between(form, R"(name="look_id" value=")", "\"").at(0);
  // The number carried in the form wins over the document opened last; the next post has none and
  // goes to document 2.
  unit.post("fk.asp", with(fields, {{"look_id", carried}, {"反馈内容", "甲"}}));
  unit.post("fk.asp", fields);
  EXPECT_THAT(site.sql("SELECT reid, 反馈内容 FROM qsnews WHERE 反馈状态 = 1"), ElementsAre("1|甲", "2|乙"));
}

TEST_F(FeedbackTest, OfSeveralOnTimeAtTheSameMomentExactlyOneIsRecorded) {
  for (int round = 0; round < 10; ++round) {
    const auto document = site.publish({.to = {"一中"}, .feedbackHours = "1"});
    // Every call sends its own index as the text, so the stored text tells which one was recorded.
    const auto alerts =
        atOnce(6, [&](int i) { return alertOf(site.feedBack(document, "一中", std::to_string(i))); });
    EXPECT_EQ(std::ranges::count(alerts, kSentBefore), 5);
    // The position of the success among the replies must equal the stored text. If no call had
    // succeeded, it would be 6, which none of them sent.
    const auto winner = std::ranges::find(alerts, kRecorded) - alerts.begin();
    EXPECT_EQ(site.sql("SELECT 反馈内容 FROM qsnews ORDER BY ID").back(), std::to_string(winner));
  }
}

TEST_F(FeedbackTest, IsPublicOnlyWhileApprovedAndNotScreened) {
  site.feedBack(id, "一中", "<i>同意</i>");
  // Until it is decided, not even the administrator sees the text on this page.
  EXPECT_THAT(admin.get("qtdisp.asp?disp_id=1"), AllOf(Shows(kUnderReview), Not(HasMarkup("同意"))));

  decide("tg", 1);
  EXPECT_THAT(page(), AllOf(Shows("反馈内容：<i>同意</i> 二中"), Not(Shows(kUnderReview))));

  // The second round approves again after the screening, which must not lift it.
  for (const char* doing : {"pb", "tg"}) {
    decide(doing, 1);
    for (Client reader : {site.visitor(), site.signIn("办公室")}) {
      EXPECT_THAT(reader.get("qtdisp.asp?disp_id=1"), AllOf(Shows(kScreened), Not(HasMarkup("同意"))));
    }
  }
  EXPECT_THAT(admin.get("qtdisp.asp?disp_id=1"),
              Shows(fmt::format("127.0.0.1 {}[本内容仅管理员可见]：<i>同意</i> 二中", kScreened)));
}

TEST_F(FeedbackTest, ANewTextNeedsANewApprovalAndStaysScreened) {
  // Only late feedback may be replaced, so the deadline has to pass before the first texts are
  // sent.
  passDeadline();
  for (const char* unit : {"一中", "二中"}) site.feedBack(id, unit, "旧话");
  decide("tg", 1);
  decide("pb", 2);
  EXPECT_THAT(awaitingReview(), IsEmpty());

  for (const char* unit : {"一中", "二中"}) site.feedBack(id, unit, "新话");
  // 一中 loses its approval with the new text, while 二中 stays screened and so doesn't return to the
  // list.
  EXPECT_THAT(page(), AllOf(Shows(kUnderReview), Shows(kScreened), Not(HasMarkup("新话"))));
  EXPECT_THAT(awaitingReview(), ElementsAre("1"));
}

TEST_F(FeedbackTest, ACorrectionChangesOnlyTheText) {
  site.feedBack(id, "一中", "</textarea>错字");
  EXPECT_THAT(admin.get("fkedit.asp?ID=1"),
              Shows("单位：一中　反馈人：李四　反馈时间：2009-03-05 08:07:06　反馈IP：127.0.0.1　操作： "
                    "</textarea>错字"));
  const auto before = site.contents();
  EXPECT_THAT(admin.post("fkedit.asp?doing=plxg", {{"ID", "1"}, {"nr", "  "}}),
              AllOf(Alerts("请输入反馈内容！"), GoesBack()));
  // The action counts only in the address; sent as a form field it is ignored and the text stays
  // as it was.
  admin.post("fkedit.asp", {{"doing", "plxg"}, {"ID", "1"}, {"nr", "不改"}});
  EXPECT_EQ(site.contents(), before);

  // Plain spaces are trimmed but the full-width one is kept. The sender, the time and the state of
  // the review must survive the correction.
  EXPECT_THAT(admin.post("fkedit.asp?doing=plxg", {{"ID", "1"}, {"nr", " 　正字 "}}),
              AllOf(Alerts("修改成功！"), GoesTo("fkedit.asp?ID=1")));
  EXPECT_THAT(site.sql("SELECT 反馈内容, 反馈状态, 反馈人, 审核状态, 审核屏蔽 FROM qsnews"),
              ElementsAre("　正字|1|李四|0|0", "|0||0|0"));
}

TEST_F(FeedbackTest, AReviewThatDoesNothingReportsNoSuccess) {
  site.feedBack(id, "一中", "收到");
  const auto before = site.contents();
  // Among these are an action in capitals, a missing action, a missing number, and receipt 9,
  // which doesn't exist. A message of success would make the administrator believe that a decision
  // had been stored.
  for (const char* target :
       {"fksh.asp?doing=TG&czid=1", "fksh.asp?czid=1", "fksh.asp?doing=tg&czid=9", "fksh.asp?doing=pb&czid=9",
        "fksh.asp?doing=pb", "fkedit.asp", "fkedit.asp?ID=9", "fkedit.asp?doing=plxg&ID=9&nr=x"}) {
    EXPECT_THAT(admin.get(target), AllOf(HasErrorLine(), Alerts(""))) << target;
  }
  EXPECT_EQ(site.contents(), before);
}

TEST_F(FeedbackTest, TheReviewListHoldsUndecidedTextsOldestFirstAndTwentyAPage) {
  // Feedback with an empty text gives the review nothing to decide and is not listed.
  site.feedBack(id, "一中", "");
  EXPECT_THAT(admin.get("fkshlist.asp"), AllOf(Shows(kNothingToReview), Not(Shows("页次"))));

  for (int i = 0; i < 20; ++i) {
    site.feedBack(site.publish({.to = {"三中"}, .feedbackHours = "1"}), "三中", "收到");
  }
  // Receipt 2 is older than the twenty new ones but gets its text last, so its place on page two
  // shows that the time of the feedback sets the order, not the receipt's number.
  site.clock.advance(std::chrono::seconds(1));
  site.feedBack(id, "二中", "一二三四五六七八九十一二三四五六七八九十一二三四五六七八");

  EXPECT_THAT(awaitingReview(), ::testing::SizeIs(20));
  // With 21 texts there are two pages, and a number past the end shows the last.
  EXPECT_THAT(awaitingReview("9"), ElementsAre("2"));
  const Reply last = admin.post("fkshlist.asp", {{"page", "2"}});
  EXPECT_THAT(last, Shows("五六七... 二中 李四 2009-03-05 08:07:07 127.0.0.1 首页 上一页 下一页 尾页 "
                          "页次：2/2页 共21条反馈 20条反馈/页"));
  EXPECT_THAT(listedDocuments(last), ElementsAre(id));
}

TEST_F(FeedbackTest, AFailureOfTheDatabaseIsNeverTakenForAnAnswer) {
  // In SQLite, FAIL stops the statement but keeps what it has already changed. The contents stay
  // equal only if the page itself rolls back.
  site.sql("CREATE TRIGGER full AFTER UPDATE ON qsnews BEGIN SELECT RAISE(FAIL, 'disk full'); END");
  const auto before = site.contents();
  EXPECT_THAT(site.feedBack(id, "一中", "收到"), AllOf(HasErrorLine(), Alerts("")));
  EXPECT_THAT(admin.get("fksh.asp?doing=pb&czid=1"), AllOf(HasErrorLine(), Alerts("")));
  EXPECT_EQ(site.contents(), before);

  // Without the table the list can't be read, and that must not look like a list with nothing to
  // review.
  site.sql("DROP TABLE qsnews");
  EXPECT_THAT(admin.get("fkshlist.asp"), AllOf(HasErrorLine(), Not(Shows(kNothingToReview))));
}

}  // namespace
}  // namespace vardello::testing
