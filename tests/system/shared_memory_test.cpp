// The pages that are built at once, for one client and for all, and the memory that they take.
#include <fmt/format.h>

#include <fstream>
#include <thread>

#include "host/site.h"
#include "runtime/md5.h"
#include "tests/support/at_once.h"
#include "tests/support/peak_memory.h"
#include "tests/support/server_process.h"
#include "tests/support/test_site.h"
#include "tests/support/wait_until.h"

namespace vardello::testing {
namespace {

using ::testing::Each;
using ::testing::Gt;

constexpr std::uint64_t kMegabyte = 1 << 20;

// A server with large documents, as a publisher may write them: 12 MB of text, and 12 MB of small elements,
// whose tree is many times that; and twenty units' accounts besides the administrator's.
class LargeDocuments : public ::testing::Test {
 protected:
  static constexpr std::string_view kLargest = "qtdisp.asp?disp_id=1";
  static constexpr std::string_view kIntricate = "qtdisp.asp?disp_id=2";
  static constexpr int kUnits = 20;

  LargeDocuments() {
    server_.emplace(data_.path());
    server_->stop();
    const auto stored = [&](const std::string& body) {
      runSql(
          databaseIn(data_.path()),
          fmt::format("INSERT INTO news (标题, 类型, 类别, 发文日期, 发文时间, 发文者, 内容) VALUES ('大', "
                      "'通知', '1', '2009-03-05', '08:00:00', '办公室', '{}')",
                      body));
    };
    std::string body = "<p>";
    while (body.size() < 12 * kMegabyte) body += "一段很长的文字，the same again and again.\n";
    stored(body + "</p>");
    std::string elements;
    while (elements.size() < 12 * kMegabyte) elements += "<b>一段短短的文字，and a few more words.</b>";
    stored(elements);
    for (int i = 0; i < kUnits; ++i) {
      runSql(databaseIn(data_.path()),
             fmt::format("INSERT INTO user (用户类别, 用户名, 单位, 密码, 部门, 序号) SELECT '1', '单位{0}', "
                         "'单位{0}', '{1}', '学校', max(id) + 1 FROM user",
                         i, passwordDigest(TestSite::kPassword)));
    }
    server_.emplace(data_.path());
  }

  ServerProcess& server() { return *server_; }

  // How long each request of a visitor at another address took while `work` ran; negative for one that
  // failed.
  std::vector<std::chrono::milliseconds> visitorWaits(const std::function<void()>& work) {
    std::vector<std::chrono::milliseconds> waits;
    std::atomic<bool> done = false;
    std::jthread visitor([&] {
      while (!done) {
        const auto start = std::chrono::steady_clock::now();
        const int status = server_->visitor("127.0.0.2").get("index.asp").status;
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        waits.push_back(status == 200 ? took : -took);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    work();
    done = true;
    visitor.join();
    return waits;
  }

 private:
  TemporaryFolder data_;
  std::optional<ServerProcess> server_;
};

TEST_F(LargeDocuments, AreNotBuiltForClientsThatHaveGone) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own memory would be counted";
#endif
  const std::string request = server().visitor("127.0.0.3").head("GET", kLargest, "", 0);
  const auto waits = visitorWaits([&] {
    for (int i = 0; i < 60; ++i) Socket(server().port(), "127.0.0.3").send(request);
    std::this_thread::sleep_for(std::chrono::seconds(3));
  });
  EXPECT_LT(peakMegabytes(server().id()), 250);
  EXPECT_THAT(waits, Each(Gt(std::chrono::milliseconds(-1))));
  EXPECT_EQ(server().visitor("127.0.0.3").get(kLargest).status, 200);
}

// One client may take every build; while the test holds them all for it, that client's next page and another
// client's wait, and the first build to end goes to the other client, though it asked later.
TEST(Builds, AreAllToBeHadByOneClientAndTheNextThatEndsGoesToAnotherThatWaits) {
  TestSite site;
  struct Held final : BuildLimiter::Waiter {
    void wake() override {}
  } held;
  // The test holds every build for one client, as a client with many large pages at once would.
  for (int i = 0; i < Site::kBuildsAtOnce; ++i) {
    ASSERT_EQ(site.builds().ask("127.0.0.3", held), BuildLimiter::Turn::kNow);
  }
  const auto asked = [&](const std::string& address, std::optional<Reply>& reply, std::size_t waiting) {
    std::jthread request([&, address] { reply = site.visitor(address).get("index.asp"); });
    EXPECT_TRUE(waitUntil([&] { return site.builds().waiting() == waiting; }));
    return request;
  };
  std::optional<Reply> same;
  std::optional<Reply> other;
  std::jthread sameRequest = asked("127.0.0.3", same, 1);
  std::jthread otherRequest = asked("127.0.0.4", other, 2);

  // The other client asked later, but holds fewer builds, so the first build to end is its; the client that
  // holds the rest has its page built only once the other's has ended, or another of its own.
  site.builds().end("127.0.0.3");
  otherRequest.join();
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200);
  sameRequest.join();
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 200);
  for (int i = 1; i < Site::kBuildsAtOnce; ++i) site.builds().end("127.0.0.3");
}

TEST_F(LargeDocuments, OfManySmallElementsReadByManyAtOnceTakeNoMoreThanTheBuildsAtOnceAllow) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own memory would be counted";
#endif
  // What one build of it takes, measured here, so that the bound is the code's own and not this machine's.
  const std::size_t idle = peakMegabytes(server().id());
  ASSERT_EQ(server().visitor("127.0.2.1").get(kIntricate).status, 200);
  const std::size_t oneBuild = peakMegabytes(server().id()) - idle;

  // Twenty readers who have not signed in and twenty units who have, each at an address of its own.
  std::vector<Client> readers;
  readers.reserve(std::size_t{2} * kUnits);
  for (int i = 0; i < kUnits; ++i) readers.push_back(server().visitor(fmt::format("127.0.2.{}", i + 1)));
  for (int i = 0; i < kUnits; ++i) {
    Client unit = server().visitor(fmt::format("127.0.3.{}", i + 1));
    EXPECT_THAT(
        unit.post("admin.asp", {{"user", fmt::format("单位{}", i)}, {"password", TestSite::kPassword}}),
        RedirectsTo("list.asp"));
    readers.push_back(unit);
  }
  const auto statuses = atOnce(2 * kUnits, [&](int i) { return readers[i].get(kIntricate).status; });
  EXPECT_THAT(statuses, Each(200));
  EXPECT_LE(peakMegabytes(server().id()), idle + Site::kBuildsAtOnce * oneBuild);
  EXPECT_EQ(server().visitor("127.0.0.2").get("index.asp").status, 200);
}

}  // namespace
}  // namespace vardello::testing
