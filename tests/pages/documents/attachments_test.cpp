// Uploads, and the clean-up of those that no document took.
#include <fmt/format.h>

#include <fstream>
#include <random>

#include "platform/text.h"
#include "tests/support/at_once.h"
#include "tests/support/uploads.h"
#include "tests/support/wait_until.h"

namespace vardello::testing {
namespace {

// Has to equal the UploadLimitMB that the fixture sets, 1 MB or 1,048,576 bytes, since the tests
// probe the limit to the byte.
constexpr std::size_t kLimit = 1 << 20;

// Runs a site with a small upload limit. Its clock stands still until a test advances it, which is
// why the tests can expect the stamp 20090305080706 in stored names.
struct AttachmentsTest : ::testing::Test {
  // A connection over which the headers of an upload of this length have gone.
  Socket beginUpload(std::size_t length) {
    // The caller sends the body, in whole or in part. Letting the returned socket go out of scope
    // drops the connection.
    Socket socket(site.port());
    socket.send(author.head("POST", "upfile.asp", kUploadType, length));
    return socket;
  }

  // The server notices in its own time what a client sends or drops.
  void awaitFileCount(std::ptrdiff_t count) {
    using Listing = std::filesystem::directory_iterator;
    // A default-constructed directory_iterator is the end of any listing, so the distance is the
    // number of entries, subfolders included.
    ASSERT_TRUE(waitUntil([&] { return std::distance(Listing(site.uploads()), Listing()) == count; }))
        << "the folder never held " << count << " files";
  }

  // Makes one run of the clean-up. It signs in anew each time, so it still works after a test has
  // moved the clock past the session timeout.
  Reply cleanUp() { return site.signIn("admin").get("delete_fujian.asp?doing=delfj"); }

  // A connection that closes together with its last bytes may be noticed only when patience runs out.
  TestSite site{{.settings = "UploadLimitMB = 1\n", .patience = std::chrono::seconds(10)}};
  // An upload waits in its author's session until that author publishes, so uploading and
  // publishing must go through the same client.
  Client author = site.signIn("办公室");
};

TEST_F(AttachmentsTest, TheFormPassesItsStampOnEncoded) {
  EXPECT_THAT(author.get("in_file.asp", {{"file_name", "\"<&"}}),
              AllOf(HasMarkup(R"(action="upfile.asp?file_name=%22%3C%26")"),
                    Shows("注意：只能上传 zip、rar、doc、xls、ppt、pdf、jpg、gif、bmp 文件")));
}

TEST_F(AttachmentsTest, TheRequestChoosesNothingOfTheNameButItsKind) {
  std::string body = uploadBody("../../<通知>.asp.DOC", "content");
  body.replace(body.find("upfile"), 6, "..");
  // The file name, the body and the query each try to steer the path. Only the extension gets
  // through, in lower case: .DOC becomes .doc.
  EXPECT_THAT(author.send("POST", "upfile.asp?file_name=../x", kUploadType, body),
              AllOf(Shows("上 传 成 功"), Shows("<通知>.asp.DOC] 已保存为 20090305080706.doc")));
  EXPECT_EQ(uploadedFiles(site), (Files{{"20090305080706.doc", "content"}}));
}

TEST_F(AttachmentsTest, UploadsOfOneSecondAllSurviveAndGoToTheirOwnDocuments) {
  // Each thread signs in for itself, since a shared session would hold only one waiting upload.
  // The mark serves as both content and title, which ties a file to its document.
  atOnce(6, [this](int author) {
    const std::string mark = std::to_string(author);
    Client client = site.signIn("办公室");
    client.upload("a.zip", mark);
    return site.publish(client, {.title = mark});
  });
  std::vector<std::string> stored;
  for (const auto& [name, content] : uploadedFiles(site)) {
    stored.push_back(fmt::format("upfile/{}|{}", name, content));
  }
  EXPECT_EQ(stored.size(), 6U);
  // Files are listed by name and rows by path, so equal lists mean that each document refers to
  // the file with its own mark.
  EXPECT_EQ(site.sql("SELECT 附件, 标题 FROM news ORDER BY 附件"), stored);
}

TEST_F(AttachmentsTest, EveryKindNamedOnTheFormIsKeptUnderItsStamp) {
  Files expected;
  for (const char* kind : {"zip", "RAR", "doc", "Xls", "ppt", "pdf", "JPG", "gif", "bmp"}) {
    // The nine names differ in their extension, so all of them can keep the same stamp.
    const std::string stored = fmt::format("20090305080706.{}", lowerCase(kind));
    EXPECT_THAT(author.upload(fmt::format("通知.{}", kind), kind), Shows("已保存为 " + stored)) << kind;
    expected[stored] = kind;
  }
  EXPECT_EQ(uploadedFiles(site), expected);
}

TEST_F(AttachmentsTest, RemovalClearsTheReferenceWhetherTheFileIsReadOnlyOrGone) {
  for (const bool gone : {false, true}) {
    author.upload("a.doc", "old");
    const auto id = site.publish(author);
    const auto file = site.uploads() / "20090305080706.doc";
    if (gone) {
      std::filesystem::remove(file);
    } else {
      std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    }
    // Uploaded after the document was published, so it waits for the next one.
    author.upload("a.pdf", "waiting");

    EXPECT_THAT(author.get(fmt::format("editfj.asp?ID={}", id)),
                RedirectsTo("in_file.asp?file_name=20090305080706"));
    // A document without an attachment holds one full-width space here, not an empty string.
    EXPECT_THAT(site.sql(fmt::format("SELECT 附件 FROM news WHERE ID = {}", id)), ElementsAre("　"));
    // The upload that waited was meant for the attachment just removed.
    EXPECT_THAT(site.sql(fmt::format("SELECT 附件 FROM news WHERE ID = {}", site.publish(author))),
                ElementsAre("　"));
    // The PDF is no longer waiting, but its file is still there. Removing it leaves the folder
    // empty only if editfj.asp deleted the .doc, and frees the stamp for the second round.
    std::filesystem::remove(site.uploads() / "20090305080706.pdf");
    EXPECT_THAT(uploadedFiles(site), IsEmpty()) << gone;
  }
}

TEST_F(AttachmentsTest, ARefusalLeavesNoFileAndTheEarlierUploadWaiting) {
  const std::string largest(kLimit, 'x');
  EXPECT_THAT(author.upload("a.rar", largest), Shows("上 传 成 功"));

  // Exactly 1,048,576 bytes of content pass and one more is refused, so the multipart text around
  // the content does not count towards the limit.
  EXPECT_THAT(author.upload("a.rar", largest + 'x'), Shows("文件过大，附件不能超过 1 MB！"));
  EXPECT_THAT(author.upload("a.rar", std::string(3 * kLimit, 'x')), Shows("文件过大"));
  for (const char* name : {"a.asp", "a.doc.html", "a.docx", "doc", "a.doc/"}) {
    EXPECT_THAT(author.upload(name, "x"), Shows("只能上传 zip、")) << name;
  }
  EXPECT_THAT(author.upload("", ""), Shows("请选择要上传的文件"));
  EXPECT_THAT(author.get("upfile.asp"), Shows("请选择要上传的文件"));
  EXPECT_THAT(site.signIn("一中").upload("a.doc", "x"), RedirectsTo("admin.asp"));

  // Compared inside EXPECT_TRUE because EXPECT_EQ would print the megabyte of content on a
  // failure.
  EXPECT_TRUE(uploadedFiles(site) == (Files{{"20090305080706.rar", largest}}));
  // Publishing takes the first upload, which shows that none of the refusals displaced it.
  site.publish(author);
  EXPECT_THAT(site.sql("SELECT 附件 FROM news"), ElementsAre("upfile/20090305080706.rar"));
}

TEST_F(AttachmentsTest, AnUploadThatCannotBeWrittenIsRefusedAndLogged) {
  // Works because the folder is still empty; without it the server has nowhere to write.
  std::filesystem::remove(site.uploads());
  EXPECT_THAT(author.upload("a.doc", "x"), Shows("上 传 失 败 服务器未能保存该文件"));
  EXPECT_THAT(site.log.entries(), ElementsAre(HasSubstr("upfile.I_init")));
  site.publish(author);
  EXPECT_THAT(site.sql("SELECT 附件 FROM news"), ElementsAre("　"));
}

TEST_F(AttachmentsTest, ABodyCutAnywhereLeavesNoFile) {
  const std::string body = uploadBody("a.doc", "first line\r\nsecond line");
  // Tries every length up to four bytes short of the whole: of a 200-byte body, the last one sent
  // has 196 bytes.
  for (std::size_t length = 0; length < body.size() - std::string_view("-\r\n").size(); ++length) {
    const Reply reply = author.send("POST", "upfile.asp", kUploadType, body.substr(0, length));
    EXPECT_THAT(reply, ::testing::AnyOf(Shows("无法处理该请求"), Shows("上 传 失 败"))) << length;
    ASSERT_THAT(uploadedFiles(site), IsEmpty()) << length;
  }
  EXPECT_EQ(author.send("POST", "upfile.asp", "multipart/form-data", body).status, 400);
}

TEST_F(AttachmentsTest, ADroppedConnectionLeavesNoFile) {
  const std::string body = uploadBody("a.doc", std::string(200'000, 'x'));
  {
    Socket socket = beginUpload(body.size());
    socket.send(body.substr(0, 100'000));
    // Waiting for the file proves that the upload had reached the disk. Otherwise the count of 0
    // below could be met before anything was written.
    awaitFileCount(1);
  }
  awaitFileCount(0);
}

TEST_F(AttachmentsTest, ContentThatResemblesTheBoundaryArrivesExactlyInAnyPieces) {
  const std::string boundary = "\r\n------boundary";
  // A fixed seed gives the same content on every run, so a failure can be repeated.
  std::mt19937 random(1);
  for (const std::size_t piece : {1, 2, 7, 17, 4093, 32'769, 1'000'000}) {
    std::string content = "\r\n\r\n";
    // Keeps the number of sends near 500 for small pieces: 500 bytes for pieces of 1, 3,500 for
    // pieces of 7. From 4,093 on, the cap of 300,000 applies.
    while (content.size() < std::min<std::size_t>(piece * 500, 300'000)) {
      content += static_cast<char>(random() | 0x80);
      content.append(random() % 3, '\0');
      // Appends 0 to 15 of the boundary's 16 characters, so a match may begin anywhere but is not
      // completed. The byte with its high bit set, added at the start of each round, keeps two
      // fragments from joining into a whole boundary.
      content += boundary.substr(0, random() % boundary.size());
    }
    // This CR stands directly before the CR that opens the real boundary, so a parser has to give
    // up one match and start the next at once.
    content += '\r';
    const std::string body = uploadBody("a.bmp", content);

    // Each piece is sent by itself, and the server mostly takes it in before the next comes.
    Socket socket(site.port());
    socket.send(author.head("POST", "upfile.asp", kUploadType, body.size()));
    for (std::size_t at = 0; at < body.size(); at += piece) socket.send(body.substr(at, piece));
    ASSERT_THAT(Reply::parse(socket.receiveAll()), Shows("上 传 成 功")) << piece;
    // Files of earlier rounds remain, and the newest name sorts last.
    EXPECT_TRUE(uploadedFiles(site).rbegin()->second == content) << piece;
  }
}

TEST_F(AttachmentsTest, CleanUpDeletesAHundredFilesARun) {
  for (int i = 0; i < 200; ++i) std::ofstream(site.uploads() / fmt::format("{}.doc", i)) << i;
  // The upper-case DELFJ starts no run: the first real one below still leaves 100 of the 200
  // files.
  EXPECT_THAT(site.signIn("admin").get("delete_fujian.asp?doing=DELFJ"), HasMarkup("ksql.gif"));
  // The second run empties the folder but still asks to go on, because it reached its limit of
  // 100. Only a run that stays below the limit reports the end.
  for (const std::size_t left : {100, 0}) {
    EXPECT_THAT(cleanUp(), AllOf(Shows("共清理了 100 个无用文件 注：每次最多清理100个文件，请继续清理！"),
                                 HasMarkup("jxql.gif")));
    EXPECT_EQ(uploadedFiles(site).size(), left);
  }
  EXPECT_THAT(cleanUp(), AllOf(Shows("共清理了 0 个无用文件 清 理 完 毕 ！"), Not(HasMarkup("jxql.gif"))));
}

TEST_F(AttachmentsTest, CleanUpSparesWhatIsPublishedWaitingOrArriving) {
  author.upload("a.doc", "published");
  site.publish(author);
  // The stored path now differs in case from the file's name, and the file must still count as
  // published.
  site.sql("UPDATE news SET 附件 = upper(附件)");
  author.upload("a.gif", "replaced");
  author.upload("a.pdf", "waiting");
  const std::string body = uploadBody("a.zip", std::string(200'000, 'x'));
  Socket arriving = beginUpload(body.size());
  arriving.send(body.substr(0, 100'000));
  // The .doc, .gif and .pdf, and the half-received .zip. Of these only the .gif is unused, since
  // the .pdf took its place as the waiting upload.
  awaitFileCount(4);

  EXPECT_THAT(cleanUp(), Shows("共清理了 1 个"));
  EXPECT_FALSE(uploadedFiles(site).contains("20090305080706.gif"));
  arriving.send(body.substr(100'000));
  EXPECT_THAT(Reply::parse(arriving.receiveAll()), Shows("上 传 成 功"));

  // With the author's session expired, nothing is waiting any more, so the .pdf and the finished
  // .zip both go.
  site.clock.advance(site.server().settings.sessionTimeout + std::chrono::minutes(1));
  EXPECT_THAT(cleanUp(), Shows("共清理了 2 个"));
  EXPECT_EQ(uploadedFiles(site), (Files{{"20090305080706.doc", "published"}}));
}

TEST_F(AttachmentsTest, CleanUpReportsAndDoesNotCountAFileThatStays) {
  std::filesystem::create_directory(site.uploads() / "folder");
  for (const char* name : {"a.doc", "b.doc", "c.doc"}) std::ofstream(site.uploads() / name) << "x";
  // Removal through editfj.asp deletes a read-only file, but the clean-up leaves it, reports it
  // and carries on with the rest: a.doc and c.doc make the count of 2.
  std::filesystem::permissions(site.uploads() / "b.doc", std::filesystem::perms::owner_read);
  EXPECT_THAT(cleanUp(),
              AllOf(Shows("Routine : delete_fujian.deleteonefile 共清理了 2 个"), Shows("清 理 完 毕")));
  EXPECT_EQ(uploadedFiles(site), (Files{{"b.doc", "x"}}));
}

TEST_F(AttachmentsTest, CleanUpDeletesNothingWhenItCannotAskTheDatabase) {
  std::ofstream(site.uploads() / "a.doc") << "x";
  // Without this table the clean-up cannot tell which files are in use, so it must keep even
  // a.doc, which no document refers to.
  site.sql("DROP TABLE news");
  EXPECT_THAT(cleanUp(), AllOf(HasErrorLine(), Not(Shows("清 理 完 毕"))));
  EXPECT_THAT(uploadedFiles(site), Not(IsEmpty()));
}

}  // namespace
}  // namespace vardello::testing
