/*
 * Follows a document from the form in add.asp through add_to.asp into the database, where it
 * becomes one row in news and one receipt in qsnews for each receiver. Tests that expect a refusal
 * post the fields themselves and look at the reply; the others use site.publish and check the
 * stored rows by SQL. An upload waits for the next successful publication of the same client, so
 * it has to come before the publish call that is meant to take it.
 */
#include <fmt/format.h>

#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

struct PublishingTest : SiteTest {
  // Sends an otherwise acceptable draft with the given fields replaced and hands back the reply
  // unchecked, so that refusals can be examined.
  Reply post(const Form& changes) {
    return author.post("add_to.asp?back=list.asp", with(Draft().form(), changes));
  }

  // The receiver list of a document published from a fresh form, after checking that its receipts agree.
  std::string receiversOf(const Draft& draft) {
    author.get("add.asp");
    const auto id = site.publish(author, draft);
    std::string list = site.sql(fmt::format("SELECT 接收者 FROM news WHERE ID = {}", id)).at(0);
    // Every unit gets its bar in SQL, so joining the rows with nothing rebuilds the stored list:
    // 一中| and 二中| give 一中|二中|. Without receipts both sides are empty.
    const auto units =
        site.sql(fmt::format("SELECT 单位 || '|' FROM qsnews WHERE reid = {} ORDER BY ID", id));
    EXPECT_EQ(fmt::to_string(fmt::join(units, "")), list);
    return list;
  }

  Client author = site.signIn("办公室");
};

TEST_F(PublishingTest, FormOffersTheDepartmentsTheOtherUnitsAndTheTypes) {
  // With the two departments already there, the sixth new one becomes bumeng8. Its name needs
  // escaping in the attribute, and in the link it is percent-encoded from its GBK bytes, where 甲
  // is BC D7.
  site.sql(R"(INSERT INTO bumeng (部门) VALUES ('3'), ('4'), ('5'), ('6'), ('7'), ('<甲&"乙">'))");
  const Reply form = author.get("add.asp");
  // The sender's own unit is missing from the units on offer.
  EXPECT_THAT(between(between(form.text, "name=\"yuanshi\"", "</select>").at(0), "value=\"", "\""),
              ElementsAre("人事科", "一中", "二中", "三中"));
  EXPECT_THAT(form,
              AllOf(Shows("选定部门：机关　学校　3　4　5　6　7　 <甲&\"乙\">　"),
                    HasMarkup(R"(id="bumeng8" value="&lt;甲&amp;&quot;乙&quot;&gt;")"),
                    HasMarkup("list_bumeng.asp?bumeng=%3C%BC%D7%26%22%D2%D2%22%3E"),
                    HasMarkup(R"(<option value="通报" value2="2">)"), HasMarkup(R"(name="fs" value="0")"),
                    HasMarkup("in_file.asp?file_name=20090305080706")));
}

TEST_F(PublishingTest, FormWithoutSignForHasNeitherReceiversNorOptions) {
  // The plus signs decode to spaces, so the page has to trim the value before comparing it. The
  // hidden sm keeps that field in the post although the choice isn't shown.
  EXPECT_THAT(author.get("add.asp?jsf=+1+"),
              AllOf(HasMarkup(R"(jsf=1" selected)"), HasMarkup(R"(name="fs" value="1")"),
                    HasMarkup(R"(type="hidden" name="sm" value="0")"), Not(Shows("选 择 接 收 方")),
                    Not(Shows("是否涉密"))));
}

TEST_F(PublishingTest, StoresTheDocumentAndAnUntouchedReceiptForEachUnit) {
  site.publish(author, {.title = " 通知 ",
                        .body = " <p>正文</p> ",
                        .classified = true,
                        .limitDays = 3,
                        .feedbackHours = " 36 ",
                        .more = {{"title_color", "#FF0000"}, {"LX", "通报"}, {"LB", "2"}}});
  EXPECT_THAT(site.sql(R"(SELECT 标题, 内容, 标题颜色, 类型, 类别, 发文者, 发文日期, 发文时间, 附件 FROM news;
                          SELECT 涉密, 签收, 反馈, 签收方式, 签收状态, 置顶 FROM news)"),
              ElementsAre("通知| <p>正文</p> |#FF0000|通报|2|办公室|2009-03-05|08:07:06|　", "1|1|1|0|0|0"));
  // The join also compares the account's name, password and number, so a row appears only if the
  // receipt holds the same values as the account. A limit of 3 days is stored as 2, and the hours
  // are trimmed.
  EXPECT_THAT(site.sql(R"(SELECT 单位, reid, 发文日期, 发文时间, 签收超时, 超时时间, 是否反馈, 反馈时限,
                                 签收状态 + 反馈状态 + 审核状态 + 审核屏蔽 + Tindrel
                          FROM qsnews JOIN user USING (单位, 用户名, 密码, 序号) ORDER BY qsnews.ID)"),
              ElementsAre("一中|1|2009-03-05|08:07:06|1|2|1|36|0", "二中|1|2009-03-05|08:07:06|1|2|1|36|0"));
}

TEST_F(PublishingTest, KeepsLimitsThatAreSwitchedOff) {
  // A limit that was never chosen is stored as 9 with empty hours; one that was chosen but not
  // switched on keeps its value.
  site.publish(author, {.to = {"一中"}});
  site.publish(author, {.to = {"一中"}, .more = {{"qssx", "2"}, {"fksx", "24"}}});
  EXPECT_THAT(site.sql("SELECT 签收超时, 超时时间, 是否反馈, 反馈时限 FROM qsnews ORDER BY ID"),
              ElementsAre("0|9|0|", "0|2|0|24"));
}

TEST_F(PublishingTest, NamesEachReceiverOnce) {
  // One name begins with another unit's name and one contains the separator of a list, so matching
  // by part of a name or splitting blindly would give wrong receivers.
  site.addAccount("一中分校", "1", "");
  site.addAccount("一中, 二中", "1", "");
  EXPECT_EQ(receiversOf({.to = {"办公室"}, .more = {{"userall", "yes"}}}),
            "人事科|一中|二中|三中|一中分校|一中, 二中|");
  EXPECT_EQ(receiversOf({.to = {}, .more = {{"bumeng1", "机关"}, {"bumeng2", ""}}}), "人事科|");
  // Units of the ticked department come first, then those named one by one. 二中 comes from both and
  // 一中分校 is named twice, yet each appears once.
  EXPECT_EQ(receiversOf({.to = {"一中分校", "二中", "一中分校"}, .more = {{"bumeng2", "学校"}}}),
            "一中|二中|三中|一中分校|");
  // One field may hold several names, of which unknown ones are dropped. The sender's unit counts
  // when named, unlike with userall.
  EXPECT_EQ(receiversOf({.to = {"三中, 无此单位, 办公室"}}), "三中|办公室|");
  // An account has exactly this name, so the field is taken whole and not split.
  EXPECT_EQ(receiversOf({.to = {"一中, 二中"}}), "一中, 二中|");
}

TEST_F(PublishingTest, NeedsNoReceiverWithoutSignForOrWhenAllAreChosen) {
  // Leaves userall with nobody to choose, which must still be accepted. The document without
  // signing is stored as complete at once, with -1, the other as open, with 0.
  site.sql("DELETE FROM user WHERE 用户类别 <> '3' AND 单位 <> '办公室'");
  EXPECT_EQ(receiversOf({.to = {}, .more = {{"fs", "1"}}}), "");
  EXPECT_EQ(receiversOf({.to = {}, .more = {{"userall", "yes"}}}), "");
  EXPECT_THAT(site.sql("SELECT 签收方式, 签收状态 FROM news ORDER BY ID"), ElementsAre("1|-1", "0|0"));
}

TEST_F(PublishingTest, RefusesWithTheFirstThingMissingAndKeepsTheUpload) {
  const std::string noHours = "您已选择启用反馈，请输入反馈时限！";
  // The first five cases lack two things each and so fix the order of the checks: type, title,
  // text, limit for signing, limit for feedback, receiver. Hours with a point or a sign count as
  // missing, and so does a receiver that doesn't exist.
  const std::pair<Form, std::string> cases[] = {
      {{{"LX", ""}, {"title", ""}}, "请选择公文类型！"},
      {{{"title", "  "}, {"text_all", ""}}, "请输入公文标题！"},
      {{{"text_all", ""}, {"qsqy", "1"}}, "请输入公文内容！"},
      {{{"qsqy", "1"}, {"fk", "1"}}, "您已选择启用签收限时，请选择签收时限！"},
      {{{"fk", "1"}, {"jieshou", ""}}, noHours},
      {{{"fk", "1"}, {"fksx", "1.5"}}, noHours},
      {{{"fk", "1"}, {"fksx", "-3"}}, noHours},
      {{{"jieshou", ""}}, "请选择接收方！"},
      {{{"jieshou", "无此单位"}}, "请选择接收方！"}};
  author.upload("a.doc", "附件");
  const auto before = site.contents();
  for (const auto& [changes, message] : cases) EXPECT_THAT(post(changes), AllOf(Alerts(message), GoesBack()));
  EXPECT_THAT(post({{"sm", "yes"}}), HasErrorLine());
  EXPECT_EQ(site.contents(), before);

  // A text of one space is accepted. This first success takes the upload that all the refusals
  // left waiting, and the second document gets none.
  site.publish(author, {.body = " "});
  site.publish(author);
  EXPECT_THAT(site.sql("SELECT 附件 FROM news ORDER BY ID"), ElementsAre("upfile/20090305080706.doc", "　"));
}

TEST_F(PublishingTest, StoresNothingAndKeepsTheUploadWhenAReceiptFails) {
  // The receipt for 二中 is the second one, so whatever was written before it has to be undone.
  site.sql(R"(CREATE TRIGGER broken BEFORE INSERT ON qsnews WHEN new.单位 = '二中'
              BEGIN SELECT RAISE(ABORT, 'broken'); END)");
  author.upload("a.doc", "附件");
  const auto before = site.contents();
  EXPECT_THAT(post({}), HasErrorLine());
  EXPECT_EQ(site.contents(), before);

  site.publish(author, {.to = {"一中"}});
  EXPECT_THAT(site.sql("SELECT 附件 FROM news"), ElementsAre("upfile/20090305080706.doc"));
}

TEST_F(PublishingTest, AHugeFeedbackLimitNeverRunsOut) {
  // The first value is the largest a signed 64-bit integer can hold, so adding it to a date would
  // overflow; the second doesn't fit into one at all. Feedback must count as on time for both.
  for (const char* hours : {"9223372036854775807", "99999999999999999999999999"}) {
    const auto id = site.publish(author, {.feedbackHours = hours});
    site.feedBack(id, "一中", "收到");
    EXPECT_THAT(author.get(fmt::format("qtdisp.asp?disp_id={}", id)),
                AllOf(Shows("反馈单位"), Not(HasErrorLine())));
  }
  EXPECT_THAT(site.sql("SELECT 反馈状态 FROM qsnews WHERE 单位 = '一中'"), ElementsAre("1", "1"));
}

TEST_F(PublishingTest, KeepsTheTickedDepartmentsOfAFormFromAnEndedSession) {
  site.publish({.to = {"人事科"}, .more = {{"bumeng2", "学校"}}});
  EXPECT_THAT(site.sql("SELECT 接收者 FROM news"), ElementsAre("一中|二中|三中|人事科|"));
}

TEST_F(PublishingTest, LeadsBackOnlyToAnAddressOfTheSite) {
  // The address has to be encoded, or its own special characters would be read as part of the
  // request.
  const auto publishWith = [&](const std::string& back) {
    return author.post("add_to.asp?back=" + formEncoded(back), Draft().form());
  };
  // A colon is fine in the query, so looking for one anywhere in the address would refuse too
  // much.
  for (const char* back : {"editlist.asp?at=08:07", "/add.asp"}) {
    EXPECT_THAT(publishWith(back), RedirectsTo(back));
  }
  // Browsers read a backslash as a slash and drop tabs, so those variants lead to another host
  // just as // does. The line break in the last one would otherwise start a header of its own.
  for (const char* back : {"", "http://other.example/", "javascript:x", "//other.example", " //other.example",
                           "/\\other.example", "/\t/other.example", "add.asp\r\nSet-Cookie: a=b"}) {
    EXPECT_THAT(publishWith(back), RedirectsTo("list.asp")) << back;
  }
}

}  // namespace
}  // namespace vardello::testing
