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

// Takes all the room that is left in a budget, beyond what a request of `bytes` would need.
std::vector<std::unique_ptr<MemoryBudget::Share>> takeAll(MemoryBudget& budget, std::uint64_t bytes) {
  std::vector<std::unique_ptr<MemoryBudget::Share>> shares;
  for (std::uint64_t size = MemoryBudget::kBytes; size >= bytes; size /= 2) {
    for (;;) {
      shares.push_back(std::make_unique<MemoryBudget::Share>(budget));
      if (!shares.back()->resize(size)) break;
    }
    shares.pop_back();
  }
  return shares;
}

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

TEST(SpentMemory, IsRefusedWithAnAnswerThatNeedsNoneOfIt) {
  TestSite site;
  const auto others = takeAll(site.strangersMemory(), 1);
  Client visitor = site.visitor();
  const std::string form = "user=admin&password=x&CheckCode=1";
  const struct {
    const char* name;
    std::string request;
  } kCases[] = {
      {"a page", visitor.head("GET", "index.asp", "", 0)},
      {"a form", visitor.head("POST", "admin.asp", kFormType, form.size()) + form},
      {"a form whose body never comes, over HTTP/1.0",
       "POST /index.asp HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
       "Content-Length: 100\r\n\r\n"},
  };
  for (const auto& [name, request] : kCases) {
    SCOPED_TRACE(name);
    Socket socket(site.port());
    socket.send(request);
    const Reply reply = Reply::parse(socket.receiveAll());
    EXPECT_EQ(reply.status, 503);
    EXPECT_THAT(reply.text, HasSubstr("服务器繁忙"));
  }
  // A file needs none of it.
  EXPECT_EQ(visitor.get("images/Close.gif").status, 200);
}

// What a visitor sends, from a client that may be behind the trusted proxy at 127.0.0.1.
struct Sender {
  std::string address;
  std::vector<std::string> forwardedFor;  // taken in turn; none when it comes straight to the server

  Client client(const TestSite& site, std::size_t turn = 0) const {
    Client client = site.visitor(address);
    if (!forwardedFor.empty()) client.headers["X-Forwarded-For"] = forwardedFor[turn % forwardedFor.size()];
    return client;
  }
};

TEST(OneClient, HoldsOnlyItsShareOfTheStrangersMemoryForItsFormsAndItsPages) {
  const struct {
    const char* name;
    Sender attacker;
    Sender visitor;
  } kCases[] = {
      {"an address", {"127.0.0.3"}, {"127.0.0.2"}},
      {"the addresses of one IPv6 /48 behind the proxy",
       {"127.0.0.1",
        {"fd00::1", "fd00:0:0:1::2", "fd00:0:0:ff00::3:4:5", "fd00:0:0:ffff:ffff:ffff:ffff:ffff"}},
       {"127.0.0.1", {"fd00:0:1::1"}}},
  };
  for (const auto& [name, attacker, visitor] : kCases) {
    SCOPED_TRACE(name);
    TestSite site({.settings = "ProxyAddresses = 127.0.0.1\n"});
    // Its page needs more than the room that the client's forms leave in its share.
    const Draft large{.body = std::string(kMegabyte, 'x')};
    const std::string view = fmt::format("qtdisp.asp?disp_id={}", site.publish(large));

    // Far more forms than the client's share holds, each stopping short of its end.
    constexpr std::uint64_t kForms = 48;
    const std::string held = "user=" + std::string(kMegabyte - 100'000, 'x');
    std::vector<Socket> stalled;
    for (std::uint64_t i = 0; i < kForms; ++i) {
      const std::string head = attacker.client(site, i).head("POST", "admin.asp", kFormType, kMegabyte);
      stalled.emplace_back(site.port(), attacker.address).send(head + held);
    }
    MemoryBudget& budget = site.strangersMemory();
    ASSERT_TRUE(waitUntil(
        [&] { return !MemoryBudget::Share(budget).resize(MemoryBudget::kBytes - 30 * kMegabyte); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    EXPECT_TRUE(MemoryBudget::Share(budget).resize(MemoryBudget::kBytes - Site::kStrangerBytes));
    EXPECT_EQ(attacker.client(site, 1).get(view).status, 503);
    EXPECT_THAT(visitor.client(site).get(view), Shows(large.body));
    EXPECT_EQ(visitor.client(site).get("index.asp").status, 200);
  }
}

// A unit's account, signed in at two addresses, each holding forms as large as a form may be, that never end.
TEST(OneAccount, HoldsOneShareWhateverAddressesItUsesAndLeavesOtherPublishersRoom) {
  TestSite site;
  // Its page needs more than the room that the account's forms leave in its share.
  const std::string view =
      fmt::format("qtdisp.asp?disp_id={}", site.publish({.body = std::string(12 * kMegabyte, 'x')}));
  Client unit = site.signIn("一中");
  std::vector<Socket> stalled;
  for (const char* const address : {"127.0.0.3", "127.0.0.4"}) {
    unit.address = address;
    for (const auto& [size, count] : {std::pair{15'000'000, 4}, std::pair{1'900'000, 8}}) {
      const std::string head = unit.head("POST", "fk.asp", kFormType, size + 1000);
      for (int i = 0; i < count; ++i) {
        stalled.emplace_back(site.port(), address).send(head + std::string(size, 'x'));
      }
    }
  }

  // Its share is spent, at any address that it uses.
  unit.address = "127.0.0.6";
  EXPECT_TRUE(waitUntil([&] { return unit.get(view).status == 503; }));
  Client publisher = site.signIn("人事科");
  publisher.address = "127.0.0.5";
  for (const std::size_t size : {20'000, 200'000, 2'000'000}) {
    SCOPED_TRACE(size);
    const Draft document{
        .from = "人事科", .title = fmt::format("{} 字节", size), .body = std::string(size, 'y')};
    EXPECT_THAT(publisher.post("add_to.asp?back=list.asp", document.form()), RedirectsTo("list.asp"));
    EXPECT_EQ(site.sql("SELECT length(内容) FROM news WHERE ID = (SELECT max(ID) FROM news)").at(0),
              std::to_string(size));
  }
}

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
    std::string text = "<p>";
    while (text.size() < 12 * kMegabyte) text += "一段很长的文字，the same again and again.\n";
    stored(text + "</p>");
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

// The test holds a large page of its own for a client, as the server holds one while it builds it, so
// that the state is certain however fast the machine builds pages.
TEST(LargePages, AreBuiltForOneClientOneAtATimeAndForOthersBesides) {
  TestSite site;
  const std::string large = std::string(2 * kMegabyte, 'x');
  const std::string view = fmt::format("qtdisp.asp?disp_id={}", site.publish({.body = large}));
  const auto building = [&](int change) {
    site.largeAnswers().change("127.0.0.3", [&](int& n) { n += change; });
  };

  building(+1);
  EXPECT_EQ(site.visitor("127.0.0.3").get(view).status, 503);
  EXPECT_EQ(site.visitor("127.0.0.3").get("index.asp").status, 200);
  EXPECT_THAT(site.visitor("127.0.0.4").get(view), Shows(large));
  building(-1);
  EXPECT_THAT(site.visitor("127.0.0.3").get(view), Shows(large));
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
  // What the server holds besides the pages that it builds, all that the two budgets and their reserves let
  // those pages hold, and the page caches of the database connections, one for each of at most 16 server
  // threads, which hold up to SQLite's default of 2,000 KiB each. Without the tree charged, the server took
  // three times as much.
  const std::size_t idle = peakMegabytes(server().id());
  constexpr std::size_t kBudgets = 2 * (MemoryBudget::kBytes + MemoryBudget::kReserveBytes) / kMegabyte;
  constexpr std::size_t kDatabaseCaches = std::size_t{16} * 2;
  const auto statuses = atOnce(2 * kUnits, [&](int i) { return readers[i].get(kIntricate).status; });
  EXPECT_LT(peakMegabytes(server().id()), idle + kBudgets + kDatabaseCaches);
  EXPECT_THAT(statuses, Each(AnyOf(200, 503)));
  EXPECT_THAT(statuses, Contains(200));
  EXPECT_EQ(server().visitor("127.0.0.2").get("index.asp").status, 200);
}

}  // namespace
}  // namespace vardello::testing
