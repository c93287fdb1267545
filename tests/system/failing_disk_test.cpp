// The built program on a disk that takes no more. A limit on the size of its files stands for that disk,
// since it needs no privileges and can be moved while the program runs.
#include <sys/resource.h>

#include "tests/support/sample_requests.h"
#include "tests/support/server_process.h"

namespace vardello::testing {
namespace {

class FailingDisk : public ::testing::Test {
 protected:
  void limitFilesTo(rlim_t bytes) const {
    rlimit limit{};
    ASSERT_EQ(::prlimit(server.id(), RLIMIT_FSIZE, nullptr, &limit), 0);
    limit.rlim_cur = std::min(bytes, limit.rlim_max);
    ASSERT_EQ(::prlimit(server.id(), RLIMIT_FSIZE, &limit, nullptr), 0);
  }

  // Sends the request again and again with a little more room, so that its writing breaks off at each point.
  void failUntilThereIsRoom(const SampleRequest& sample) {
    constexpr rlim_t kStep = 3000;  // less than a page of the database
    site.restore();
    site.sql("PRAGMA wal_checkpoint(TRUNCATE)");
    const auto before = site.state();
    Client client = sample.prepare(server.port(), sample.changers.front());

    for (rlim_t room = 0; room < 100 * kStep; room += kStep) {
      SCOPED_TRACE(room);
      limitFilesTo(room);
      const Reply reply = sample.send(client);
      if (site.state() != before) {
        EXPECT_GT(room, 0);
        EXPECT_THAT(reply, Not(HasErrorLine()));
        return;
      }
      ASSERT_THAT(reply, AllOf(HasErrorLine(), Not(Shows("成功")), Not(Shows("成 功")), Alerts("")));
      // A script reads the status alone: the server's fault, and maybe the disk's.
      ASSERT_THAT(reply.status, ::testing::AnyOf(500, 507));
      ASSERT_EQ(reply.header("Location"), "");
      ASSERT_THAT(client.get("qtlist.asp"), AllOf(Shows("关于开会的通知"), Not(HasErrorLine())));
    }
    FAIL() << "it never recovered";
  }

  SampleSite site;  // only prepares and inspects the data
  ServerProcess server{site.server().folders.data};
};

TEST_F(FailingDisk, EveryChangeFailsWholeWithAnErrorAndSucceedsOnceThereIsRoom) {
  for (const SampleRequest& sample : sampleRequests()) {
    // The clean-up only deletes, which needs no room.
    if (sample.changers.empty() || sample.path == "delete_fujian.asp") continue;
    SCOPED_TRACE(sample.path + '?' + encodedFields(sample.query));
    failUntilThereIsRoom(sample);
  }
  limitFilesTo(RLIM_INFINITY);
  EXPECT_EQ(server.stop(), 0);
  EXPECT_THAT(site.sql("PRAGMA integrity_check"), ElementsAre("ok"));
}

TEST_F(FailingDisk, AnUploadStillWaitsForItsDocumentAfterPublishingHasFailed) {
  Client author = SampleRequest().prepare(server.port(), kAuthor);
  author.upload("名单.doc", "names");
  limitFilesTo(0);
  EXPECT_THAT(author.post("add_to.asp", Draft().form()), HasErrorLine());
  limitFilesTo(RLIM_INFINITY);
  EXPECT_EQ(site.publish(author), 4);
  EXPECT_EQ(author.get(site.sql("SELECT 附件 FROM news WHERE ID = 4").at(0)).bytes, "names");
}

}  // namespace
}  // namespace vardello::testing
