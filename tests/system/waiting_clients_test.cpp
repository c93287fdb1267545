// Clients that keep the server waiting, for the rest of their forms or to read their answers, beside others
// who are served meanwhile: what the server holds for them, against the built program.
#include <fmt/format.h>
#include <poll.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "host/site.h"
#include "runtime/md5.h"
#include "tests/support/at_once.h"
#include "tests/support/own_network.h"
#include "tests/support/paced.h"
#include "tests/support/peak_memory.h"
#include "tests/support/server_process.h"
#include "tests/support/test_site.h"
#include "tests/support/wait_until.h"

namespace vardello::testing {
namespace {

constexpr std::uint64_t kMegabyte = 1 << 20;
constexpr std::string_view kFormType = "application/x-www-form-urlencoded";

// Stores a document straight in the database of a server that is not running.
void storeDocument(const std::filesystem::path& data, std::uint64_t size) {
  std::string body = "<p>";
  while (body.size() < size) body += "一段很长的文字，the same again and again.\n";
  runSql(databaseIn(data),
         fmt::format(
             "INSERT INTO news (标题, 类型, 类别, 发文日期, 发文时间, 发文者, 内容) VALUES ('大', '通知', "
             "'1', '2009-03-05', '08:00:00', '办公室', '{}</p>')",
             body));
}

// A server holding a 12 MB document, a 4 MB one and a 400 kB one, a 50 MB file to download, and a publisher's
// account.
class WaitingClients : public ::testing::Test {
 protected:
  static constexpr std::string_view kLarge = "qtdisp.asp?disp_id=1";
  static constexpr std::string_view kMiddling = "qtdisp.asp?disp_id=2";
  static constexpr std::string_view kSmall = "qtdisp.asp?disp_id=3";
  static constexpr const char* kPublisher = "办公室";

  void start() {
    server_.reset();
    const std::filesystem::path data = data_.emplace().path();
    ServerProcess(data).stop();
    storeDocument(data, 12 * kMegabyte);
    storeDocument(data, 4 * kMegabyte);
    storeDocument(data, 400 << 10);
    runSql(databaseIn(data),
           fmt::format(
               "INSERT INTO user (用户类别, 用户名, 单位, 密码, 序号) VALUES ('2', '{0}', '{0}', '{1}', 1)",
               kPublisher, passwordDigest(TestSite::kPassword)));
    std::ofstream(data / "TNDRL.RAR") << std::string(50 * kMegabyte, 'r');
    server_.emplace(data, ServerProcess::Options{.listen = "[::]:0"});
    ASSERT_EQ(server_->visitor().get("index.asp").status, 200);
    idle_ = currentMegabytes(server_->id());
  }

  std::string get(std::string_view target) const {
    return fmt::format("GET /{} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", target);
  }

  // The bodies that the server keeps on disk while they arrive, as the files that it holds open for them.
  std::size_t arrivingOnDisk() const {
    const std::filesystem::path data = std::filesystem::canonical(data_->path());
    std::size_t count = 0;
    for (const auto& file : std::filesystem::directory_iterator(fmt::format("/proc/{}/fd", server_->id()))) {
      std::error_code gone;
      const std::filesystem::path target = std::filesystem::read_symlink(file, gone);
      if (!gone && target.parent_path() == data && target.native().ends_with(" (deleted)")) ++count;
    }
    return count;
  }

  std::optional<TemporaryFolder> data_;
  std::optional<ServerProcess> server_;
  std::size_t idle_ = 0;
};

// Forms that stop short of their end, which a holder keeps open.
struct StalledForms {
  int count;  // from each of the row's addresses
  std::uint64_t announced;
  std::uint64_t sent;  // more than the buffer in memory, and enough to stay within the slow-body rule
  bool signedIn;       // in the publisher's account; from strangers otherwise
};

// What the row's holder sends or reads meanwhile from its first address, besides its stalled forms: the 50 MB
// file, or an attachment of 40 MB.
enum class Transfer { None, Download, Upload };

constexpr std::uint64_t kUploadBytes = 40 * kMegabyte;
// Far above the least rate that the server asks of a body, and quick enough to keep each row short.
constexpr std::uint64_t kTransferBytesPerSecond = 10 * kMegabyte;

// Each row holds connections open in the server's way, and reads meanwhile from elsewhere what the row says.
TEST_F(WaitingClients, HoldOnlyTheirSocketsTheirDiskAndASmallBufferWhileOthersAreServed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own memory would be counted";
#endif
  const StalledForms none{0, 0, 0, false};
  const auto strangers = [](int count) { return StalledForms{count, 600'000, 500'000, false}; };
  // As many of the largest forms that an account may send as leave room in its share of the disk for the
  // upload: most of that share.
  const StalledForms mostOfItsDisk{
      static_cast<int>((Site::bodyDiskShare(Settings{}) - kUploadBytes - kMegabyte) /
                       Site::kSignedInFormBytes),
      Site::kSignedInFormBytes, 200'000, true};
  const struct {
    const char* name;
    std::vector<std::string> holders;
    StalledForms stalled;
    Transfer transfer;
    int slowReaders;  // of the 4 MB document from the first holder, reading nothing once it has begun
  } kCases[] = {
      {"sixteen IPv4 addresses with stalled forms", numberedAddresses("127.0.1.{}", 1, 16), strangers(12),
       Transfer::None, 0},
      {"sixteen IPv6 /48s with stalled forms", numberedAddresses("fd00:{:x}::1", 1, 16), strangers(12),
       Transfer::None, 0},
      {"an address that holds most, and downloads", {"127.0.2.1"}, strangers(12), Transfer::Download, 0},
      {"an IPv6 /48 that holds most at four addresses, and downloads",
       numberedAddresses("fd00:0:2:{:x}::1", 1, 4), strangers(3), Transfer::Download, 0},
      {"an account that holds most of its disk, and uploads",
       {"127.0.6.1"},
       mostOfItsDisk,
       Transfer::Upload,
       0},
      {"an account that holds most of its disk from an IPv6 /48, and uploads",
       {"fd00:0:6::1"},
       mostOfItsDisk,
       Transfer::Upload,
       0},
      {"an office of thirty slow readers behind one address", {"127.0.3.1"}, none, Transfer::None, 30},
  };
  bool skipped = false;
  for (const auto& row : kCases) {
    const bool ran = runFrom(row.holders, [&] {
      SCOPED_TRACE(row.name);
      start();
      Client holder = server_->visitor();
      if (row.stalled.signedIn) {
        ASSERT_THAT(holder.post("admin.asp", {{"user", kPublisher}, {"password", TestSite::kPassword}}),
                    RedirectsTo("list.asp"));
      }
      std::vector<FileDescriptor> held;
      const std::string stopsShort = holder.head("POST", "admin.asp", kFormType, row.stalled.announced) +
                                     "user=" + std::string(row.stalled.sent, 'x');
      for (const std::string& from : row.holders) {
        for (int i = 0; i < row.stalled.count; ++i) {
          held.push_back(connectFrom(from, server_->port()));
          sendAll(held.back(), stopsShort);
        }
      }
      // Each stalled form has claimed its disk, so that the transfer finds the share as the row says.
      ASSERT_TRUE(waitUntil([&] { return arrivingOnDisk() == held.size(); })) << arrivingOnDisk();

      std::jthread transfer([&] {
        if (row.transfer == Transfer::None) return;
        const FileDescriptor socket = connectFrom(row.holders.front(), server_->port());
        if (row.transfer == Transfer::Download) {
          sendAll(socket, get("TNDRL.RAR"));
          EXPECT_GT(readAtRate(socket, kTransferBytesPerSecond).size(), 50 * kMegabyte);
          return;
        }
        const std::string upload = uploadBody("a.rar", std::string(kUploadBytes, 'u'));
        sendAtRate(holder.head("POST", kUploadTarget, kUploadType, upload.size()) + upload,
                   kTransferBytesPerSecond, [&](std::string_view piece) { sendAll(socket, piece); });
        const Reply reply = Reply::parse(readAtRate(socket, kTransferBytesPerSecond));
        EXPECT_THAT(reply.text, HasSubstr("上 传 成 功"));
        const auto stored = between(reply.text, "已保存为 ", "<br>");
        ASSERT_THAT(stored, ::testing::SizeIs(1)) << reply;
        EXPECT_EQ(std::filesystem::file_size(Folders{.data = data_->path()}.uploads() / stored.front()),
                  kUploadBytes);
      });
      for (int i = 0; i < row.slowReaders; ++i) {
        held.push_back(connectFrom(row.holders.front(), server_->port()));
        sendAll(held.back(), get(kMiddling));
      }
      // Each slow reader has been sent the first of its answer.
      for (int i = 0; i < row.slowReaders; ++i) {
        pollfd begun{.fd = held[held.size() - 1 - i].get(), .events = POLLIN};
        EXPECT_EQ(::poll(&begun, 1, 60'000), 1);
      }

      // A reader at another address, at 1 MB/s.
      const FileDescriptor reader = connectFrom("127.0.0.2", server_->port());
      sendAll(reader, get(kLarge));
      const std::string document = readAtRate(reader, kMegabyte);
      EXPECT_THAT(document, HasSubstr("HTTP/1.1 200 OK\r\n"));
      EXPECT_GT(document.size(), 10 * kMegabyte);  // in GBK
      EXPECT_THAT(document, HasSubstr("</html>"));
      transfer.join();
      EXPECT_LT(peakMegabytes(server_->id()), 200);

      // Given back, while those who wait still hold what they hold.
      EXPECT_TRUE(
          waitUntil([&] { return currentMegabytes(server_->id()) < idle_ + 50; }, std::chrono::seconds(60)))
          << currentMegabytes(server_->id()) << " MB, idle " << idle_;
      held.clear();
      server_.reset();
    });
    skipped = skipped || !ran;
  }
  if (skipped) GTEST_SKIP() << "this machine lets the test make no network of its own, for the IPv6 rows";
}

// Many readers of one document at once, at addresses of their own or behind one, quick or slow: each gets the
// whole of it, and the server holds one copy of it between them.
TEST_F(WaitingClients, ManyReadersOfOneLargeDocumentAtOnceAreAllServedWhole) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own memory would be counted";
#endif
  const struct {
    const char* name;
    std::string_view target;
    std::uint64_t leastBytes;  // of the whole answer, in GBK
    int readers;
    bool ownAddresses;
    std::uint64_t bytesPerSecond;  // none: as fast as the reader can
  } kCases[] = {
      {"forty readers of 4 MB at forty addresses", kMiddling, 3 * kMegabyte, 40, true, 0},
      {"twenty readers of 12 MB behind one address", kLarge, 10 * kMegabyte, 20, false, 0},
      {"thirty readers of 12 MB at 500 kB/s", kLarge, 10 * kMegabyte, 30, true, 500'000},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    start();
    const auto whole = atOnce(row.readers, [&](int i) {
      const std::string from = row.ownAddresses ? fmt::format("127.0.4.{}", i + 1) : "127.0.4.1";
      std::string answer;
      if (row.bytesPerSecond > 0) {
        const FileDescriptor socket = connectFrom(from, server_->port());
        sendAll(socket, get(row.target));
        answer = readAtRate(socket, row.bytesPerSecond);
      } else {
        Socket socket(server_->port(), from);
        socket.send(get(row.target));
        answer = socket.receiveAll();
      }
      return answer.starts_with("HTTP/1.1 200 OK\r\n") && answer.size() > row.leastBytes &&
             answer.find("</html>") != std::string::npos;
    });
    EXPECT_THAT(whole, ::testing::Each(true));
    EXPECT_LT(peakMegabytes(server_->id()), 200);
  }
}

TEST_F(WaitingClients, AVisitorIsServedEveryTimeWhileSixteenAddressesKeepReadingALargeDocument) {
  start();
  std::atomic<bool> done = false;
  constexpr int kReaders = 16;
  std::vector<std::jthread> readers;
  readers.reserve(kReaders);
  for (int i = 0; i < kReaders; ++i) {
    readers.emplace_back([&, i] {
      while (!done) {
        Socket socket(server_->port(), fmt::format("127.0.5.{}", i + 1));
        socket.send(get(kMiddling));
        socket.receiveAll();
      }
    });
  }
  for (int i = 0; i < 20; ++i) {
    const Reply reply = server_->visitor("127.0.0.2").get(kSmall);
    EXPECT_EQ(reply.status, 200);
    EXPECT_GT(reply.bytes.size(), 300U << 10);
  }
  done = true;
}

}  // namespace
}  // namespace vardello::testing
