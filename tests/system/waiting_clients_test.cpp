// Clients that keep the server waiting, for the rest of their forms or to read their answers, beside others
// who are served meanwhile: what the server holds for them, against the built program.
#include <fmt/format.h>
#include <poll.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "host/request_body.h"
#include "tests/support/at_once.h"
#include "tests/support/own_network.h"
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

// Reads the whole answer to `request` at about `bytesPerSecond`; what came, up to the server's close.
std::string readAtRate(const FileDescriptor& socket, std::string_view request, std::uint64_t bytesPerSecond) {
  sendAll(socket, request);
  constexpr auto kStep = std::chrono::milliseconds(50);
  const auto perStep = static_cast<std::size_t>(bytesPerSecond * kStep.count() / 1000);
  std::string answer;
  std::string piece(perStep, '\0');
  for (auto next = std::chrono::steady_clock::now();; next += kStep) {
    std::this_thread::sleep_until(next);
    pollfd waiting{.fd = socket.get(), .events = POLLIN};
    if (::poll(&waiting, 1, 30'000) != 1) break;
    const ssize_t count = ::recv(socket.get(), piece.data(), piece.size(), 0);
    if (count <= 0) break;
    answer.append(piece.data(), static_cast<std::size_t>(count));
  }
  return answer;
}

// A server holding a 12 MB document, a 4 MB one and a 400 kB one, and a 50 MB file to download.
class WaitingClients : public ::testing::Test {
 protected:
  static constexpr std::string_view kLarge = "qtdisp.asp?disp_id=1";
  static constexpr std::string_view kMiddling = "qtdisp.asp?disp_id=2";
  static constexpr std::string_view kSmall = "qtdisp.asp?disp_id=3";

  void start() {
    server_.reset();
    const std::filesystem::path data = data_.emplace().path();
    ServerProcess(data).stop();
    storeDocument(data, 12 * kMegabyte);
    storeDocument(data, 4 * kMegabyte);
    storeDocument(data, 400 << 10);
    std::ofstream(data / "TNDRL.RAR") << std::string(50 * kMegabyte, 'r');
    server_.emplace(data, ServerProcess::Options{.listen = "[::]:0"});
    ASSERT_EQ(server_->visitor().get("index.asp").status, 200);
    idle_ = currentMegabytes(server_->id());
  }

  std::string get(std::string_view target) const {
    return fmt::format("GET /{} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", target);
  }

  std::optional<TemporaryFolder> data_;
  std::optional<ServerProcess> server_;
  std::size_t idle_ = 0;
};

// Each row holds connections open in the server's way, and reads meanwhile from elsewhere what the row says.
TEST_F(WaitingClients, HoldOnlyTheirSocketsTheirDiskAndASmallBufferWhileOthersAreServed) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own memory would be counted";
#endif
  const auto addresses = [](const char* pattern, int count) {
    std::vector<std::string> all;
    for (int i = 1; i <= count; ++i) all.push_back(fmt::format(fmt::runtime(pattern), i));
    return all;
  };
  const struct {
    const char* name;
    std::vector<std::string> holders;
    int stalledForms;  // a dozen forms of 600 kB from each holder, each stopping short of its end
    bool downloads;    // each holder also reads the 50 MB file slowly
    int slowReaders;   // of the 4 MB document from the first holder, reading nothing once it has begun
  } kCases[] = {
      {"sixteen IPv4 addresses with stalled forms", addresses("127.0.1.{}", 16), 12, false, 0},
      {"sixteen IPv6 /48s with stalled forms", addresses("fd00:{:x}::1", 16), 12, false, 0},
      {"an address that holds most, and downloads", {"127.0.2.1"}, 12, true, 0},
      {"an office of thirty slow readers behind one address", {"127.0.3.1"}, 0, false, 30},
  };
  for (const auto& row : kCases) {
    const bool overIPv6 = row.holders.front().find(':') != std::string::npos;
    bool madeNetwork = !overIPv6;
    std::jthread([&] {
      SCOPED_TRACE(row.name);
      if (overIPv6 && !(madeNetwork = useNetworkWithAddresses(row.holders))) return;
      start();
      std::vector<FileDescriptor> held;
      const std::string form = "user=" + std::string(600'000, 'x');
      for (const std::string& from : row.holders) {
        const std::string stopsShort =
            server_->visitor(from).head("POST", "admin.asp", kFormType, form.size()) +
            form.substr(0, 500'000);
        for (int i = 0; i < row.stalledForms; ++i) {
          held.push_back(connectFrom(from, server_->port()));
          sendAll(held.back(), stopsShort);
        }
      }
      std::vector<std::jthread> downloads;
      for (const std::string& from : row.holders) {
        if (!row.downloads) break;
        downloads.emplace_back([&, from] {
          const FileDescriptor socket = connectFrom(from, server_->port());
          EXPECT_GT(readAtRate(socket, get("TNDRL.RAR"), 10 * kMegabyte).size(), 50 * kMegabyte);
        });
      }
      for (int i = 0; i < row.slowReaders; ++i) {
        held.push_back(connectFrom(row.holders.front(), server_->port()));
        sendAll(held.back(), get(kMiddling));
      }
      // Each slow reader has been sent the first of its answer.
      for (int i = 0; i < row.slowReaders; ++i) {
        pollfd begun{.fd = held[held.size() - 1 - i].get(), .events = POLLIN};
        EXPECT_EQ(::poll(&begun, 1, 60'000), 1);
      }

      // A reader at another address, at 2 MB/s.
      const FileDescriptor reader = connectFrom("127.0.0.2", server_->port());
      const std::string document = readAtRate(reader, get(kLarge), 2 * kMegabyte);
      EXPECT_THAT(document, HasSubstr("HTTP/1.1 200 OK\r\n"));
      EXPECT_GT(document.size(), 10 * kMegabyte);  // in GBK
      EXPECT_THAT(document, HasSubstr("</html>"));
      downloads.clear();
      EXPECT_LT(peakMegabytes(server_->id()), 200);

      // Given back, while those who wait still hold what they hold.
      EXPECT_TRUE(
          waitUntil([&] { return currentMegabytes(server_->id()) < idle_ + 50; }, std::chrono::seconds(60)))
          << currentMegabytes(server_->id()) << " MB, idle " << idle_;
      held.clear();
      server_.reset();
    }).join();
    if (!madeNetwork) GTEST_SKIP() << "this machine lets the test make no network of its own";
  }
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
        answer = readAtRate(connectFrom(from, server_->port()), get(row.target), row.bytesPerSecond);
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
