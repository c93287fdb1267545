// Editing, removing an attachment, pinning and deleting.
#include <fmt/format.h>

#include <fstream>

#include "tests/support/uploads.h"

namespace vardello::testing {
namespace {

// Document 1 is classified, has both limits and an attachment. Document 2 has none of these.
struct MaintenanceTest : SiteTest {
  // The upload must come first, because the next document published by the same client takes it.
  // Document 2 then finds none waiting.
  MaintenanceTest() {
    author.upload("旧.doc", "old");
    site.publish(author, {.classified = true, .limitDays = 3, .feedbackHours = "36"});
    site.publish(author);
  }

  // Posts a complete, acceptable form for document 1 with the given fields replaced, so a test
  // names only what it varies. The spaces around bt and nr show which of the two gets trimmed.
  Reply edit(const Form& changes) {
    const Form form = {{"ID", "1"}, {"bt", " 新标题 "}, {"nr", " 新正文 "}, {"LX", "通报"},
                       {"LB", "2"}, {"fs", "0"},        {"sm", "0"},        {"title_color", "#008000"},
                       {"fk", "0"}, {"fksx", "24"},     {"qsqy", "0"},      {"qssx", ""}};
    return author.post("edit_to.asp", with(form, changes));
  }

  // One entry for each document, in the order of their IDs. A document without an attachment holds
  // a full-width space, not an empty string.
  std::vector<std::string> attachments() { return site.sql("SELECT 附件 FROM news ORDER BY ID"); }

  // An upload is stored under the time of the site's clock, here 2009-03-05 08:07:06, and keeps
  // only the extension of its own name.
  const std::string kOld = "20090305080706.doc";
  // Not const, because a test may sign in as someone else and assign the result here; edit() then
  // posts as that account.
  Client author = site.signIn("办公室");
};

TEST_F(MaintenanceTest, EditFormShowsWhatIsStored) {
  // The stored &amp; has to reach the page as &amp;amp;. Otherwise the browser would send back a
  // bare & and saving an untouched form would alter the text.
  site.sql(R"(UPDATE news SET 标题 = '"甲"', 内容 = '</textarea>&amp;', 标题颜色 = '#800080' WHERE ID = 1)");
  EXPECT_THAT(author.get("edit.asp?ID=1"),
              AllOf(Shows("公文所属单位 办公室 签收方式: 默认方式"), HasMarkup(R"(value="&quot;甲&quot;")"),
                    HasMarkup("&lt;/textarea&gt;&amp;amp;</textarea>"), HasMarkup(R"(#800080" selected)"),
                    HasMarkup(R"(value2="1" selected)"), HasMarkup(R"(name="sm" value="1" checked)"),
                    HasMarkup(R"(name="qsqy" value="1" checked)"), HasMarkup("selected>3天"),
                    HasMarkup(R"(name="fk" value="1" checked)"), HasMarkup(R"(size="2" value="36")")));
  EXPECT_THAT(
      author.get("edit.asp?ID=1"),
      AllOf(Shows("原有附件: " + kOld), HasMarkup("href=\"upfile/" + kOld), HasMarkup("确定要修改附件吗")));
  EXPECT_THAT(author.get("edit.asp?ID=2"),
              AllOf(Shows("原有附件: 无附件"), Not(HasMarkup("确定要修改附件吗")),
                    HasMarkup(R"(name="sm" value="0" checked)")));
}

TEST_F(MaintenanceTest, EditFormOpensWithoutItsTypeItsReceiversOrSignFor) {
  // With the type's row gone, the form must offer the stored name and number as the selected
  // option. With the receipts gone, the ticked sm can come only from the document itself.
  site.sql("DELETE FROM leixing WHERE ID = 1; DELETE FROM qsnews; UPDATE news SET 签收方式 = 1 WHERE ID = 2");
  EXPECT_THAT(
      author.get("edit.asp?ID=1"),
      AllOf(HasMarkup(R"(<option value="通知" value2="1" selected>)"), HasMarkup(R"(name="LB" value="1")"),
            HasMarkup(R"(name="sm" value="1" checked)"), Not(HasErrorLine())));
  EXPECT_THAT(
      author.get("edit.asp?ID=2"),
      AllOf(Shows("签收方式: 无需签收"), HasMarkup(R"(name="fs" value="1")"), Not(Shows("是否涉密"))));
}

TEST_F(MaintenanceTest, AnEditChangesTheTextAndTheTermsButNoSignature) {
  // Signed before the snapshot is taken, so that the signature is among the things the edit must
  // leave alone.
  site.signFor(1, "一中");
  // Collects all that an edit may not touch: origin, receivers, state, pin and attachment of the
  // documents, the signatures, and document 2 as a whole.
  const std::string untouched = R"(
      SELECT 发文者, 接收者, 发文日期, 发文时间, 签收方式, 签收状态, 置顶, 附件 FROM news;
      SELECT ID, 单位, 签收状态, 签收人, 签收时间 FROM qsnews;
      SELECT * FROM news WHERE ID = 2; SELECT * FROM qsnews WHERE reid = 2)";
  const auto before = site.sql(untouched);
  // A minute later, an edit that wrote the current time into the document would show up in the
  // comparison.
  site.clock.advance(std::chrono::minutes(1));

  EXPECT_THAT(edit({}), AllOf(Alerts("修改成功！"), GoesTo("editlist.asp")));
  // The title is trimmed and the text is not. The empty qssx is stored as 9, and both receipts of
  // document 1 get the new terms.
  EXPECT_THAT(site.sql(R"(SELECT 标题, 内容, 类型, 类别, 标题颜色, 涉密, 签收, 反馈 FROM news WHERE ID = 1;
                          SELECT 签收超时, 超时时间, 是否反馈, 反馈时限 FROM qsnews WHERE reid = 1)"),
              ElementsAre("新标题| 新正文 |通报|2|#008000|0|0|0", "0|9|0|24", "0|9|0|24"));
  EXPECT_EQ(site.sql(untouched), before);
}

TEST_F(MaintenanceTest, AnEditWithoutSignForNeitherChecksNorChangesTheOptions) {
  // qsqy is on without a qssx, which is refused when signing is asked for. With fs at 1 it passes,
  // and the stored 涉密 and 超时时间 keep their 1 and 2 although the form says otherwise.
  EXPECT_THAT(edit({{"fs", "1"}, {"qsqy", "1"}}), Alerts("修改成功！"));
  EXPECT_THAT(
      site.sql("SELECT 标题, 涉密, 超时时间 FROM news, qsnews WHERE reid = 1 AND news.ID = 1 LIMIT 1"),
      ElementsAre("新标题|1|2"));
}

TEST_F(MaintenanceTest, ARefusedEditChangesNothing) {
  // The first two cases lack two things each and expect the message for the earlier one, which
  // fixes the order type, title, text. Spaces alone count as empty, although the spaces of a real
  // text are kept.
  const std::pair<Form, std::string> cases[] = {
      {{{"LX", ""}, {"bt", ""}}, "请选择公文类型！"},
      {{{"bt", " "}, {"nr", ""}}, "请输入公文标题！"},
      {{{"nr", "  "}}, "请输入公文内容！"},
      {{{"qsqy", "1"}}, "您已选择启用签收限时，请选择签收时限！"},
      {{{"fk", "1"}, {"fksx", "两"}}, "您已选择启用反馈，请输入反馈时限！"}};
  const auto before = site.contents();
  for (const auto& [changes, message] : cases) EXPECT_THAT(edit(changes), AllOf(Alerts(message), GoesBack()));
  // An option with a malformed value gets the error line instead of a message that leads back to
  // the form.
  EXPECT_THAT(edit({{"sm", ""}}), HasErrorLine());
  EXPECT_THAT(edit({{"qssx", "x"}}), HasErrorLine());
  EXPECT_EQ(site.contents(), before);
}

TEST_F(MaintenanceTest, AFailedEditChangesNothingAndKeepsTheUpload) {
  author.upload("新.pdf", "new");
  // The trigger stops the edit at the receipts. That the contents stay equal shows that no change
  // to the document's own row survives either.
  site.sql("CREATE TRIGGER broken BEFORE UPDATE ON qsnews BEGIN SELECT RAISE(ABORT, 'broken'); END");
  const auto before = site.contents();
  EXPECT_THAT(edit({{"ID", "2"}}), HasErrorLine());
  EXPECT_EQ(site.contents(), before);

  site.sql("DROP TRIGGER broken");
  // The same edit now succeeds and attaches the file, so the failed attempt did not use up the
  // upload.
  edit({{"ID", "2"}});
  EXPECT_EQ(attachments().at(1), "upfile/20090305080706.pdf");
}

TEST_F(MaintenanceTest, AnEditUsesUpTheUploadButReplacesNoAttachment) {
  // Document 1 keeps its old file, yet its edit uses up the upload, so the following edit of
  // document 2 has nothing to attach.
  author.upload("新.pdf", "new");
  edit({});
  edit({{"ID", "2"}});
  EXPECT_THAT(attachments(), ElementsAre("upfile/" + kOld, "　"));
}

TEST_F(MaintenanceTest, RemovingAnAttachmentDropsTheWaitingUploadOnlyIfThereWasOne) {
  // Gives the new upload a name of its own, ending in 07 instead of 06, so the old file can be
  // told from it.
  site.clock.advance(std::chrono::seconds(1));
  author.upload("新.pdf", "new");
  // Document 1 has an attachment, so removing it also discards the waiting PDF, and the edit that
  // follows leaves the document without any.
  EXPECT_THAT(author.get("editfj.asp?ID=1"), RedirectsTo("in_file.asp?file_name=20090305080707"));
  edit({});
  EXPECT_THAT(attachments(), ElementsAre("　", "　"));
  EXPECT_FALSE(uploadedFiles(site).contains(kOld));

  // Now document 1 has no attachment to remove. The same request leaves the waiting file alone,
  // and the next edit attaches it.
  author.upload("新.zip", "new");
  EXPECT_THAT(author.get("editfj.asp?ID=1"), RedirectsTo("in_file.asp?file_name=20090305080707"));
  edit({});
  EXPECT_THAT(attachments(), ElementsAre("upfile/20090305080707.zip", "　"));
}

TEST_F(MaintenanceTest, DeletingRemovesTheDocumentItsReceiptsAndItsFile) {
  // A read-only file must go as well; Windows refuses to delete one until that attribute is
  // cleared.
  std::filesystem::permissions(site.uploads() / kOld, std::filesystem::perms::owner_read);
  EXPECT_THAT(author.get("dele_gongwen.asp?dele_id=1"), RedirectsTo("editlist.asp"));
  // One row is left in news and two receipts in qsnews, all of document 2.
  EXPECT_THAT(site.sql("SELECT ID FROM news; SELECT reid FROM qsnews"), ElementsAre("2", "2", "2"));
  EXPECT_THAT(uploadedFiles(site), IsEmpty());
}

TEST_F(MaintenanceTest, AFailedDeletionOrRemovalLeavesTheRowsAndTheFile) {
  // The first trigger stops the deletion, the second the removal of the attachment, which is an
  // update of news. The file may go only once the rows have changed, or a row that stayed would
  // name a missing file.
  site.sql(R"(CREATE TRIGGER broken1 BEFORE DELETE ON qsnews BEGIN SELECT RAISE(ABORT, 'broken'); END;
              CREATE TRIGGER broken2 BEFORE UPDATE ON news BEGIN SELECT RAISE(ABORT, 'broken'); END)");
  const auto before = site.contents();
  EXPECT_THAT(author.get("dele_gongwen.asp?dele_id=1"), HasErrorLine());
  EXPECT_THAT(author.get("editfj.asp?ID=1"), HasErrorLine());
  EXPECT_EQ(site.contents(), before);
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(uploadedFiles(site), (Files{{kOld, "old"}}));
}

TEST_F(MaintenanceTest, DeletesNoFileOutsideTheFolderAndNoneThatAnotherDocumentNames) {
  const auto outside = site.uploads().parent_path() / "outside.doc";
  std::ofstream(outside) << "kept";
  // In turn: a file that document 1 still names, a missing one, a step to the parent folder, a
  // name without the folder, an absolute path, and that path behind the prefix. The last matters
  // because joining an absolute path to a folder with std::filesystem drops the folder.
  for (const std::string& reference :
       {"upfile/" + kOld, std::string("upfile/missing.doc"), std::string("upfile/../outside.doc"),
        std::string("outside.doc"), outside.native(), "upfile/" + outside.native()}) {
    for (const std::string page : {"editfj.asp?ID=", "dele_gongwen.asp?dele_id="}) {
      // Each try gets its own document, since the request before it has deleted its document or
      // emptied the attachment. Status 302 shows that the page finished its work even where it
      // left the file alone.
      const std::string id = std::to_string(site.publish(author));
      site.sql(fmt::format("UPDATE news SET 附件 = '{}' WHERE ID = {}", reference, id));
      EXPECT_EQ(author.get(page + id).status, 302) << reference;
    }
  }
  EXPECT_EQ(readFile(outside), "kept");
  EXPECT_EQ(uploadedFiles(site), (Files{{kOld, "old"}}));
}

TEST_F(MaintenanceTest, AnotherUnitIsToldWhoseDocumentItIs) {
  const auto before = site.contents();
  // The refusal is the same on all four pages but for the verb, which is passed in as deed. It
  // names the owner's unit and the visitor's.
  const auto refusedTo = [](const std::string& deed) {
    return AllOf(Shows("[人事科]本公文不属于您的所属单位，您无权" + deed + "其他单位的公文！"),
                 Shows("下列条件不匹配： 公文所属单位：[办公室] 您的所属单位：[人事科]"),
                 Not(Shows("明天开会")));
  };
  author = site.signIn("人事科");
  EXPECT_THAT(author.get("edit.asp?ID=1"), refusedTo("修改"));
  EXPECT_THAT(author.get("editfj.asp?ID=1"), refusedTo("修改"));
  EXPECT_THAT(edit({}), AllOf(refusedTo("修改"), HasMarkup("修改公文 >> 无权修改！</title>")));
  EXPECT_THAT(author.get("dele_gongwen.asp?dele_id=1"),
              AllOf(refusedTo("删除"), HasMarkup("href='editlist.asp'")));
  // Compared before the administrator signs in, because the requests after that do change the
  // contents.
  EXPECT_EQ(site.contents(), before);
  EXPECT_THAT(uploadedFiles(site), Not(IsEmpty()));

  author = site.signIn("admin");
  EXPECT_THAT(edit({}), Alerts("修改成功！"));
  EXPECT_THAT(author.get("dele_gongwen.asp?dele_id=1"), RedirectsTo("editlist.asp"));
}

TEST_F(MaintenanceTest, OnlyYesPins) {
  Client admin = site.signIn("admin");
  // Each round pins first, so there is something to undo. A missing doing or one in capitals
  // unpins just as no does.
  for (const std::string doing : {"&doing=no", "&doing=YES", ""}) {
    EXPECT_THAT(admin.get("zhiding.asp?zhiding_id=1&doing=yes"), RedirectsTo("editlist.asp"));
    EXPECT_THAT(site.sql("SELECT ID FROM news WHERE 置顶 = 1"), ElementsAre("1"));
    admin.get("zhiding.asp?zhiding_id=1" + doing);
    EXPECT_THAT(site.sql("SELECT ID FROM news WHERE 置顶 = 1"), IsEmpty());
  }
}

TEST_F(MaintenanceTest, ANumberThatNamesNoDocumentChangesNothing) {
  Client admin = site.signIn("admin");
  const auto before = site.contents();
  for (const std::string page :
       {"edit.asp?ID=", "edit_to.asp?ID=", "editfj.asp?ID=", "dele_gongwen.asp?dele_id="}) {
    // The plus signs decode to spaces, so the middle value arrives as "1 or 1". It must be read
    // neither as document 1 nor as a condition that fits every row.
    for (const char* id : {"", "1+or+1", "99"}) {
      EXPECT_THAT(admin.get(page + id), HasErrorLine()) << page << id;
    }
  }
  EXPECT_THAT(admin.get("zhiding.asp?zhiding_id=x&doing=yes"), HasErrorLine());
  // Pinning a number that no document has is answered like a success but changes no row.
  EXPECT_THAT(admin.get("zhiding.asp?zhiding_id=99&doing=yes"), RedirectsTo("editlist.asp"));
  // Without the ID parameter the page answers with an empty body, whereas an ID that is present
  // but empty gets the error line.
  EXPECT_EQ(admin.get("editfj.asp").bytes, "");
  EXPECT_EQ(site.contents(), before);
}

}  // namespace
}  // namespace vardello::testing
