// The memory that all visitors share, and the part of it that one client may hold: for its forms, and for
// the pages built for it.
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

using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::Contains;
using ::testing::Each;
using ::testing::Gt;
using ::testing::HasSubstr;
using ::testing::Lt;

constexpr std::string_view kFormType = "application/x-www-form-urlencoded";
constexpr std::uint64_t kMegabyte = 1 << 20;

TEST(MemoryShares, HoldEachClientToItsPartOfTheBudgetAndOfTheReserve) {
  constexpr std::uint64_t kPart = MemoryBudget::kBytes / 4;
  constexpr std::uint64_t kSmall = MemoryBudget::kFreeBytes;
  MemoryBudget budget(kPart);
  MemoryBudget::Share large(budget, "127.0.0.3");
  ASSERT_TRUE(large.resize(kPart));
  EXPECT_FALSE(MemoryBudget::Share(budget, "127.0.0.3").resize(kSmall + 1));

  // Small requests may go on in the reserve, but only so far.
  std::vector<std::unique_ptr<MemoryBudget::Share>> small;
  for (;;) {
    small.push_back(std::make_unique<MemoryBudget::Share>(budget, "127.0.0.3"));
    if (!small.back()->resize(kSmall)) break;
  }
  EXPECT_EQ(small.size() - 1, MemoryBudget::kClientReserveBytes / kSmall);
  EXPECT_TRUE(MemoryBudget::Share(budget, "127.0.0.2").resize(kPart));
  EXPECT_TRUE(MemoryBudget::Share(budget, "127.0.0.2").resize(kSmall));

  // A share that shrinks always keeps what it still needs, and what it gives back is there for its client.
  EXPECT_TRUE(large.resize(kPart / 2));
  EXPECT_TRUE(MemoryBudget::Share(budget, "127.0.0.3").resize(kPart / 2));
  small.clear();
  large.resize(0);
  EXPECT_TRUE(MemoryBudget::Share(budget, "127.0.0.3").resize(kPart));
}

// A server with large documents, as a publisher may write them: 12 MB of text, 2 MB of text, 4 MB of short
// paragraphs, which take the longest to filter, and 12 MB of small elements, whose tree is many times that;
// and twenty units' accounts besides the administrator's.
class LargeDocuments : public ::testing::Test {
 protected:
  static constexpr std::string_view kLargest = "qtdisp.asp?disp_id=1";
  static constexpr std::string_view kLarge = "qtdisp.asp?disp_id=2";
  static constexpr std::string_view kSlow = "qtdisp.asp?disp_id=3";
  static constexpr std::string_view kIntricate = "qtdisp.asp?disp_id=4";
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
    for (const std::uint64_t size : {12 * kMegabyte, 2 * kMegabyte}) {
      std::string body = "<p>";
      while (body.size() < size) body += "一段很长的文字，the same again and again.\n";
      stored(body + "</p>");
    }
    std::string paragraphs;
    while (paragraphs.size() < 6 * kMegabyte) paragraphs += "<p>一段 a paragraph</p>\n";
    stored(paragraphs);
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
  EXPECT_THAT(waits, Each(AllOf(Gt(std::chrono::milliseconds(-1)), Lt(std::chrono::seconds(2)))));
  EXPECT_EQ(server().visitor("127.0.0.3").get(kLargest).status, 200);
}

TEST_F(LargeDocuments, AreBuiltForOneClientOneAtATimeAndForOthersBesides) {
  std::optional<Reply> first;
  std::atomic<bool> built = false;
  std::jthread firstRequest([&] {
    first = server().visitor("127.0.0.3").get(kSlow);
    built = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // till it has begun

  // While it is being built, the next is refused at once, though the client's memory would hold both.
  int refused = 0;
  while (!built) refused += server().visitor("127.0.0.3").get(kLarge).status == 503;
  EXPECT_GT(refused, 0);
  const Reply other = server().visitor("127.0.0.4").get(kLarge);
  EXPECT_EQ(other.status, 200);
  EXPECT_GT(other.bytes.size(), 3 * kMegabyte / 2);

  firstRequest.join();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(server().visitor("127.0.0.3").get(kLarge).status, 200);
}

TEST_F(LargeDocuments, OfManySmallElementsReadByManyAtOnceTakeNoMoreThanTheBudgetsAllow) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own memory would be counted";
#endif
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
  // Without its tree charged, the server took three times as much.
  EXPECT_LT(peakMegabytes(server().id()), 300);
  EXPECT_THAT(statuses, Each(AnyOf(200, 503)));
  EXPECT_THAT(statuses, Contains(200));
  EXPECT_EQ(server().visitor("127.0.0.2").get("index.asp").status, 200);
}

}  // namespace
}  // namespace vardello::testing
