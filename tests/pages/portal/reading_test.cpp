// A document's page, its printable sheet and its attachment, and who is given them.
#include <fmt/format.h>

#include <fstream>

#include "runtime/body_cache.h"
#include "tests/support/at_once.h"
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

// The stored name is the moment of the upload by the test clock, 2009-03-05 08:07:06, with the
// extension in lower case. Nothing of the sender's own file name remains.
constexpr const char* kFile = "upfile/20090305080706.doc";
// The page, the print and the file itself: a rule on who may read has to hold for all three.
constexpr const char* kWaysIn[] = {"qtdisp.asp?disp_id=1", "Print.asp?disp_id=1", kFile};

struct ReadingTest : SiteTest {
  // The title, the body and the attachment all hold the word TOPSECRET.
  void publishWithFile(Draft draft = {}) {
    draft.title = "TOPSECRET title";
    draft.body = "<p>TOPSECRET body</p>";
    // The file is sent first and by the same client, since the document published next is to name
    // it as its attachment.
    author.upload("计划.DOC", "TOPSECRET file");
    site.publish(author, draft);
  }

  // The edit form as its author sends it back, with this body.
  static Form editedForm(std::int64_t id, const std::string& body) {
    return {{"ID", std::to_string(id)},
            {"bt", "关于开会的通知"},
            {"nr", body},
            {"LX", "通知"},
            {"LB", "1"},
            {"fs", "0"},
            {"sm", "0"},
            {"title_color", ""},
            {"fk", "0"},
            {"fksx", "24"},
            {"qsqy", "0"},
            {"qssx", ""}};
  }

  Client author = site.signIn("办公室");
};

// Looks at the raw bytes of the reply, so a leak in a hidden part of the markup counts too. As the
// title, the body and the file share the word, any one of them is enough.
auto GivesItAway() { return ::testing::Field(&Reply::bytes, HasSubstr("TOPSECRET")); }

// Fixes the status as well, for replies that must look as if there were no such file.
auto IsNotFound() { return AllOf(::testing::Field(&Reply::status, 404), Not(GivesItAway())); }

TEST_F(ReadingTest, AnyVisitorIsGivenAnOrdinaryDocument) {
  publishWithFile();
  Client visitor = site.visitor();
  EXPECT_THAT(
      visitor.get("qtdisp.asp?disp_id=1"),
      AllOf(HasMarkup("<title>Vardello >> [通知] >> TOPSECRET title</title>"),
            Shows("TOPSECRET title 公文类型：[通知] 发文单位：办公室 发文日期/时间：2009-03-05 08:07:06 "
                  "TOPSECRET body 本公文含有附件：20090305080706.doc 请右击"),
            HasMarkup(std::string("href=\"") + kFile), HasMarkup("href=\"Print.asp?disp_id=1\""),
            Shows("一中 未签收 二中 未签收 已签收单位共[0]个,未签收单位共[2]个 用户名："),
            Not(HasMarkup("fk.asp"))));
  EXPECT_THAT(
      visitor.get("Print.asp?disp_id=1"),
      Shows("TOPSECRET title 公文类型 通知 发文单位 办公室 发文日期 2009-03-05 公文内容 TOPSECRET body "
            "公文附件 20090305080706.doc"));

  const Reply file = visitor.get(kFile);
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.bytes, "TOPSECRET file");
  EXPECT_EQ(file.header("Content-Type"), "application/msword");
  // nosniff keeps the browser to the declared type, and no-store keeps it from holding a copy, so
  // a later visit has to ask again whether the file may still be read.
  EXPECT_EQ(file.header("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(file.header("Cache-Control"), "private, no-store");
}

TEST_F(ReadingTest, WhatADocumentLacksIsLeftOut) {
  // Feedback is asked for, but with fs at 1 the page shows neither the table of receipts nor
  // anything about feedback.
  site.publish({.feedbackHours = "1", .more = {{"fs", "1"}}});
  EXPECT_THAT(site.visitor().get("qtdisp.asp?disp_id=1"),
              AllOf(Shows("明天开会"), Not(Shows("附件")), Not(Shows("签收单位")), Not(Shows("反馈"))));
  EXPECT_THAT(site.visitor().get("Print.asp?disp_id=1"), AllOf(Shows("明天开会"), Not(Shows("附件"))));
}

TEST_F(ReadingTest, ADocumentSentToNobodyHasAnEmptyTable) {
  // With 办公室 the only unit left, sending to all by userall reaches nobody, and the table has a
  // head and two zero totals but no rows.
  site.sql("DELETE FROM user WHERE 单位 <> '办公室'");
  site.publish({.to = {}, .limitDays = 1, .feedbackHours = "1", .more = {{"userall", "yes"}}});
  for (const char* page : {"qtlooker.asp?look_id=1", "qtdisp.asp?disp_id=1"}) {
    EXPECT_THAT(site.visitor().get(page),
                AllOf(Shows("签收IP 已签收单位共[0]个,未签收单位共[0]个"), Not(HasErrorLine())));
  }
}

TEST_F(ReadingTest, ANumberThatNamesNoDocumentGivesTheErrorLine) {
  publishWithFile();
  for (const std::string page : {"qtdisp.asp", "Print.asp"}) {
    // No number, an empty one, one with a letter behind it, one that is not taken, and one that
    // reads "0 OR 1" once decoded. Document 1 exists, so any of them taken loosely would show it.
    for (const char* query : {"", "?disp_id=", "?disp_id=1x", "?disp_id=2", "?disp_id=0+OR+1"}) {
      EXPECT_THAT(site.visitor().get(page + query), AllOf(HasErrorLine(), Not(GivesItAway()))) << query;
    }
  }
}

TEST_F(ReadingTest, ABodyIsStoredAsSentAndShownWithoutWhatCouldAct) {
  // A handler on a permitted element, a script, the comment endprint and a textarea left open,
  // which would swallow the rest of the page.
  const std::string body = "<b onclick=evil()>粗</b><script>evil()</script><!--endprint--><textarea>";
  site.publish({.title = "<evil>", .body = body});
  EXPECT_THAT(site.sql("SELECT 内容 FROM news"), ElementsAre(body));
  for (const char* page : {"qtdisp.asp?disp_id=1", "Print.asp?disp_id=1"}) {
    // The closing div right after the bold text proves that everything behind it was dropped. The
    // title is treated otherwise: its brackets are escaped and shown.
    EXPECT_THAT(site.visitor().get(page), AllOf(HasMarkup("<b>粗</b></div>"), Shows("<evil>"),
                                                Not(HasMarkup("evil()")), Not(HasMarkup("<evil>"))));
  }
}

TEST_F(ReadingTest, ABodyNestedWithoutEndIsStillRead) {
  std::string body;
  // Opens 200,000 elements and closes none, so code that descends once for each level would run
  // out of stack.
  for (int i = 0; i < 100'000; ++i) body += "<div><b>";
  site.publish({.body = body + "最深处"});
  // The receipts come after the body on the page, so finding them shows that the open elements did
  // not swallow what follows.
  EXPECT_THAT(site.visitor().get("qtdisp.asp?disp_id=1"), AllOf(Shows("最深处"), Shows("一中 未签收")));
}

// How many bodies the pages have made since the process began.
std::uint64_t bodiesMade() { return documentBodies().counts().made; }

TEST_F(ReadingTest, ManyReadersOfABodyAtOnceHaveItMadeOnce) {
  const std::string deep = [] {
    std::string body;
    for (int i = 0; i < 100'000; ++i) body += "<div><b>";
    return body + "最深处";
  }();
  const struct {
    const char* name;
    std::string body;
    std::string shown;
  } kCases[] = {{"formatted", "<p>第一段</p><p><b>第二段</b></p>", "<p>第一段</p><p><b>第二段</b></p></div>"},
                {"too deep, so its text alone", deep, "最深处</div>"}};
  std::int64_t id = 0;
  for (const auto& [name, body, shown] : kCases) {
    SCOPED_TRACE(name);
    site.publish({.body = body});
    const std::string number = std::to_string(++id);
    // Read after publishing and before the first request, so the difference counts just what these
    // readers caused.
    const std::uint64_t before = bodiesMade();
    // The page and the print share the one filtered body.
    const auto replies = atOnce(12, [&](int i) {
      // Twelve visitors with different addresses ask at once; those with an even i take the page,
      // the others the print.
      return site.visitor(fmt::format("127.0.0.{}", i + 1))
          .get((i % 2 == 0 ? "qtdisp.asp?disp_id=" : "Print.asp?disp_id=") + number);
    });
    for (const Reply& reply : replies) EXPECT_THAT(reply, AllOf(HasMarkup(shown), Not(HasErrorLine())));
    // A second body made would mean that two readers did the work side by side, or that the page
    // and the print each made their own.
    EXPECT_EQ(bodiesMade(), before + 1);
  }
}

TEST_F(ReadingTest, EachPageShowsTheBodyAsItIsStoredNowAndOfItsOwnDocument) {
  site.publish({.body = "<p>一号原文</p>"});
  site.publish({.body = "<p>二号原文</p>"});
  // Checks a document on its page, on its print and in its edit form, and that the other text is
  // on none of them. The edit form holds the source of the body, hence the escaped tags.
  const auto shows = [&](int id, const std::string& text, const std::string& other) {
    for (const std::string page : {"qtdisp.asp?disp_id=", "Print.asp?disp_id="}) {
      EXPECT_THAT(site.visitor().get(page + std::to_string(id)), AllOf(Shows(text), Not(Shows(other))))
          << page << id;
    }
    EXPECT_THAT(author.get("edit.asp?ID=" + std::to_string(id)),
                AllOf(HasMarkup("&lt;p&gt;" + text + "&lt;/p&gt;</textarea>"), Not(Shows(other))));
  };
  shows(1, "一号原文", "二号原文");
  shows(2, "二号原文", "一号原文");

  // Changed through the site or behind its back, and changed back.
  EXPECT_THAT(author.post("edit_to.asp", editedForm(1, "<p>一号改后</p>")), Alerts("修改成功！"));
  shows(1, "一号改后", "一号原文");
  // A change made directly in the database passes by the edit page, so a kept body must be matched
  // to what is stored and not merely dropped on an edit.
  site.sql("UPDATE news SET 内容 = '<p>一号又改</p>' WHERE ID = 1");
  shows(1, "一号又改", "一号改后");
  // The first text returns, one for which a body has been made before.
  site.sql("UPDATE news SET 内容 = '<p>一号原文</p>' WHERE ID = 1");
  shows(1, "一号原文", "一号又改");
  shows(2, "二号原文", "一号原文");
}

TEST_F(ReadingTest, ABodyThatWasShownToAllIsRefusedOnceItsDocumentIsClassified) {
  publishWithFile();
  // Every way in is used once while the document is open, so that anything kept from these
  // readings is there when it is classified.
  for (const char* way : kWaysIn) EXPECT_THAT(site.visitor().get(way), GivesItAway()) << way;
  site.sql("UPDATE news SET 涉密 = 1");
  for (const char* way : kWaysIn) {
    // One stranger without a session and one who is signed in but is no receiver, as the document
    // went to 一中 and 二中.
    for (Client stranger : {site.visitor(), site.signIn("三中")}) {
      EXPECT_THAT(stranger.get(way), Not(GivesItAway())) << way;
    }
  }
}

TEST_F(ReadingTest, AClassifiedDocumentIsForItsSenderItsReceiversAndTheSuperAdministrator) {
  publishWithFile({.to = {"一中", "三中"}, .classified = true});
  // Still holds the cookies of a receiver, but its session has ended, so it must be answered like
  // someone who never signed in.
  Client signedOut = site.signIn("一中");
  signedOut.get("quit.asp");

  for (const char* way : kWaysIn) {
    SCOPED_TRACE(way);
    for (const char* reader : {"办公室", "一中", "三中", "admin"}) {
      EXPECT_THAT(site.signIn(reader).get(way), GivesItAway()) << reader;
    }
    for (Client visitor : {site.visitor(), signedOut}) {
      EXPECT_THAT(visitor.get(way),
                  AllOf(Not(GivesItAway()), HasMarkup("<title>Vardello >> 涉密公文 >> [未登录]无权查看！"),
                        Shows("[您未登录] 本公文涉密，您必须登录后查看！"), HasMarkup("'admin.asp'")));
    }
    // A signed-in unit without the right is told by name which units may read, the sender as well
    // as the receivers.
    for (const std::string other : {"二中", "人事科"}) {
      EXPECT_THAT(site.signIn(other).get(way),
                  AllOf(Not(GivesItAway()), HasMarkup("<title>Vardello >> 涉密公文 >> [已登录]无权查看！"),
                        Shows("[" + other +
                              "，您已登录]本公文涉密，您的所属单位无权查看！ 下列单位有权查看： "
                              "发文单位：|办公室| 接收单位：|一中|三中|")));
    }
  }
  // The file of a classified document is refused with 403, unlike a file that no document names,
  // which gives 404.
  EXPECT_EQ(site.visitor().get(kFile).status, 403);
}

TEST_F(ReadingTest, OnlyAWholeAndExactNameAdmitsToAClassifiedDocument) {
  // The names are chosen to overlap. 一中 and 中学 are both parts of 第一中学, 甲 is a part of 甲|乙, and
  // 二中|第一中学 equals a stretch of the receivers joined by bars. A search within the joined list
  // would admit them all.
  for (const char* unit : {"第一中学", "甲|乙", "Lab", "中学", "甲", "二中|第一中学"}) site.addAccount(unit);
  publishWithFile({.to = {"二中", "第一中学", "甲|乙", "Lab"}, .classified = true});
  // The receipt still says Lab while the account now belongs to LAB, so a comparison that ignores
  // case would let it in.
  site.sql("UPDATE user SET 单位 = 'LAB' WHERE 单位 = 'Lab'");

  for (const char* way : kWaysIn) {
    EXPECT_THAT(site.signIn("甲|乙").get(way), GivesItAway());
    for (const char* alike : {"一中", "中学", "甲", "二中|第一中学", "Lab"}) {
      EXPECT_THAT(site.signIn(alike).get(way), Not(GivesItAway())) << alike;
    }
  }
}

TEST_F(ReadingTest, NoOtherSpellingLeadsToAClassifiedAttachment) {
  publishWithFile({.classified = true});
  site.publish();
  Client outsider = site.signIn("人事科");
  outsider.upload("own.doc", "own");

  // Many of these become the attachment's own path once they are decoded or tidied: %32%30 is 20
  // and %2e is a dot. Others add a zero byte, a trailing space, a backslash or a step through
  // another folder.
  for (const char* path :
       {"UPFILE/20090305080706.DOC", "upfile/%32%30090305080706%2edoc", "upfile%2f20090305080706.doc",
        "upfile/%u00320090305080706.doc", "upfile//20090305080706.doc", "upfile/./20090305080706.doc",
        "upfile/20090305080706.doc/", "upfile/20090305080706.doc%20", "upfile/20090305080706.doc%00",
        "upfile/20090305080706.doc%00.jpg", "upfile/20090305080706.doc?disp_id=2",
        "upfile/20090305080707.doc/../20090305080706.doc", "upfile/20090305080707.doc%00",
        "upfile\\20090305080706.doc", "images/../upfile/20090305080706.doc", "/upfile/20090305080706.doc",
        "data/upfile/20090305080706.doc", "upfile/../vardello.ini", "upfile/"}) {
    const Reply reply = outsider.get(path);
    // The status is checked besides the bytes, since a reply of 200 with other content would also
    // mean that the path had led to something.
    EXPECT_NE(reply.status, 200) << path;
    EXPECT_THAT(reply, Not(GivesItAway())) << path;
  }
  EXPECT_THAT(outsider.post(kFile, {}), Not(GivesItAway()));

  // Nor can it be attached to a document that the outsider may read.
  site.publish(outsider, {.more = {{"up_file_name", "20090305080706.doc"}, {"附件", kFile}}});
  // The document that names the file in its form is the outsider's own, but naming it there must
  // give no right to it.
  EXPECT_THAT(outsider.get(kFile), Not(GivesItAway()));
}

TEST_F(ReadingTest, AnAttachmentFollowsItsDocumentWhenThatIsClassifiedOrDeleted) {
  publishWithFile();
  site.sql("UPDATE news SET 涉密 = 1");
  EXPECT_THAT(site.visitor().get(kFile), Not(GivesItAway()));

  // A failure to ask the database is no permission.
  site.sql("ALTER TABLE qsnews RENAME TO gone");
  for (const char* way : kWaysIn) {
    // With the receipts out of reach, nobody can tell whether 三中 is a receiver, so the reply must
    // be an error and must not contain the document.
    EXPECT_THAT(site.signIn("三中").get(way), AllOf(HasErrorLine(), Not(GivesItAway())));
  }

  // As after a crash between deleting the document and deleting its file.
  site.sql("DELETE FROM news");
  // The file is still on the disk, but no document names it now. Even its sender, whose session
  // uploaded it, and the super administrator get nothing.
  for (Client visitor : {site.visitor(), author, site.signIn("admin")}) {
    EXPECT_THAT(visitor.get(kFile), IsNotFound());
  }
}

TEST_F(ReadingTest, AnUploadThatNoDocumentNamesYetIsOnlyForItsSession) {
  author.upload("计划.doc", "TOPSECRET file");
  EXPECT_THAT(author.get(kFile), GivesItAway());
  // Another session of the same account and the super administrator are refused like any visitor:
  // the right hangs on the session that uploaded, not on the unit.
  for (Client other : {site.visitor(), site.signIn("办公室"), site.signIn("admin")}) {
    EXPECT_THAT(other.get(kFile), IsNotFound());
  }

  // The same browser signs in as another unit and thereby loses the upload it could read a moment
  // ago.
  author.post("zxadmin.asp", {{"user", "三中"}, {"password", TestSite::kPassword}});
  EXPECT_THAT(author.get(kFile), IsNotFound());
}

TEST_F(ReadingTest, TheNotifierIsTheOperatorsArchiveOrElseTheBuiltOne) {
  const Folders& folders = site.server().folders;
  EXPECT_THAT(site.visitor().get("TNDRL.RAR"), AllOf(IsNotFound(), Shows("管理员尚未提供")));

  // The stream is a temporary and closes at the end of the statement, so the content is on the
  // disk before the request below.
  std::ofstream(folders.program / "TNDRL.RAR") << "built";
  EXPECT_EQ(site.visitor().get("TNDRL.RAR").bytes, "built");

  // Both archives exist now, and the one in the data folder has to win. The request after it also
  // shows that the name is taken in any case.
  std::ofstream(folders.data / "TNDRL.RAR") << "own";
  const Reply archive = site.visitor().get("tndrl.rar");
  EXPECT_EQ(archive.bytes, "own");
  EXPECT_EQ(archive.header("Content-Type"), "application/vnd.rar");
}

}  // namespace
}  // namespace vardello::testing
