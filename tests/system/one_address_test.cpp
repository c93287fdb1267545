// One address that takes all the room the server gives it, against the built program in a process of its own.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <set>
#include <thread>

#include "tests/support/peak_memory.h"
#include "tests/support/server_process.h"
#include "tests/support/test_site.h"
#include "tests/support/wait_until.h"

namespace vardello::testing {
namespace {

constexpr std::string_view kFormType = "application/x-www-form-urlencoded";
constexpr std::size_t kMostShare = 2500;  // of the largest connection limit
// What begins a multipart text field, in the body of kUploadType.
constexpr std::string_view kField = "------boundary\r\nContent-Disposition: form-data; name=\"user\"\r\n\r\n";

// More sockets than the address could ever be let open.
void allowManySockets() {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  ASSERT_GE(files.rlim_cur, 3 * kMostShare);
}

TEST(OneAddress, KeepsTheServerUnderAQuarterGigabyteWhateverItsFormsHold) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own memory would be counted";
#endif
  allowManySockets();
  const struct {
    const char* name;
    std::string_view type;
    std::string held;  // of a larger body, which never ends
  } kCases[] = {
      {"a form", kFormType, "user=" + std::string(65'000, 'x')},
      {"a multipart text field", kUploadType, std::string(kField) + std::string(60'000, 'x')},
  };
  for (const auto& [name, type, held] : kCases) {
    SCOPED_TRACE(name);
    const TemporaryFolder data;
    ServerProcess server(data.path());
    const std::string request = server.visitor().head("POST", "admin.asp", type, held.size() + 10'000) + held;
    std::vector<Socket> stalled;
    stalled.reserve(2 * kMostShare);
    for (std::size_t i = 0; i < 2 * kMostShare; ++i) {
      stalled.emplace_back(server.port(), "127.0.0.3").send(request);
    }

    EXPECT_LT(settledPeakMegabytes(server.id()), 250);
    EXPECT_EQ(server.visitor("127.0.0.2").get("admin.asp").status, 200);
  }
}

// Forms that stop short of their end, then uploads that trickle, then forms whose body never comes: each kind
// held until the server will take no more of it.
TEST(OneAddress, ThatHoldsAllItsFormsCanTakeNeitherTheServerNorTheRoomOfOthers) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's own memory would be counted";
#endif
  allowManySockets();
  const TemporaryFolder data;
  ServerProcess server(data.path());
  const Client attacker = server.visitor("127.0.0.3");
  const std::string upload = uploadBody("a.doc", std::string(100'000, 'x'));
  std::vector<Socket> stalled;
  for (int i = 0; i < 400; ++i) {
    stalled.emplace_back(server.port(), attacker.address)
        .send(attacker.head("POST", "admin.asp", kFormType, 1 << 20) + "user=" + std::string(1'000'000, 'x'));
  }
  for (int i = 0; i < 800; ++i) {
    stalled.emplace_back(server.port(), attacker.address)
        .send(attacker.head("POST", "upfile.asp", kUploadType, 50'000'000) +
              upload.substr(0, upload.size() - 20));
  }
  settledPeakMegabytes(server.id());
  for (int i = 0; i < 10; ++i) {
    stalled.emplace_back(server.port(), attacker.address)
        .send(
            "POST /index.asp HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: 100\r\n\r\n");
  }

  const Reply home = server.visitor("127.0.0.2").get("index.asp");
  EXPECT_EQ(home.status, 200);
  EXPECT_THAT(home.text, HasSubstr("</html>"));
  EXPECT_LT(settledPeakMegabytes(server.id()), 250);
  stalled.clear();
  EXPECT_EQ(server.stop(), 0) << server.errors();
}

// The files that hold connections open: their sockets, and the file that they are sent. Each of the server's
// threads holds a descriptor of the one listening socket, which is counted once.
std::size_t connectionFiles(pid_t process) {
  std::set<std::string> sockets;
  std::size_t sentFiles = 0;
  for (const auto& file : std::filesystem::directory_iterator(fmt::format("/proc/{}/fd", process))) {
    std::error_code gone;
    const std::string target = std::filesystem::read_symlink(file, gone).native();
    if (target.starts_with("socket:")) sockets.insert(target);
    sentFiles += target.ends_with("TNDRL.RAR");
  }
  return sockets.size() + sentFiles;
}

// A client that asks for a file and reads no more than the first bytes, if the server takes it in at all: one
// that it has not accepted waits in the listening socket's queue.
class SlowReader {
 public:
  SlowReader(int port, const std::string& from) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const auto at = [](const std::string& address, int onPort) {
      sockaddr_in end{.sin_family = AF_INET, .sin_port = htons(static_cast<std::uint16_t>(onPort))};
      inet_pton(AF_INET, address.c_str(), &end.sin_addr);
      return end;
    };
    const sockaddr_in local = at(from, 0);
    const sockaddr_in remote = at("127.0.0.1", port);
    // So that the unread file fills little of the machine's memory for sockets.
    const int buffer = 4096;
    setsockopt(socket_.get(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    EXPECT_EQ(::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
    EXPECT_EQ(::connect(socket_.get(), reinterpret_cast<const sockaddr*>(&remote), sizeof remote), 0);
    constexpr std::string_view kRequest = "GET /TNDRL.RAR HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(socket_.get(), kRequest.data(), kRequest.size(), MSG_NOSIGNAL);
  }

  // Nothing when no answer has begun so soon.
  std::string firstBytes(std::chrono::milliseconds patience) const {
    pollfd waiting{.fd = socket_.get(), .events = POLLIN};
    std::array<char, 64> bytes{};
    if (::poll(&waiting, 1, static_cast<int>(patience.count())) != 1) return "";
    const ssize_t count = ::recv(socket_.get(), bytes.data(), bytes.size(), 0);
    return {bytes.data(), static_cast<std::size_t>(std::max<ssize_t>(count, 0))};
  }

 private:
  FileDescriptor socket_;
};

// Each connection may hold a file that it is sent besides its socket, so it needs two descriptors.
TEST(SlowReaders, RunOutOfConnectionsBeforeDescriptorsAndGiveThemBackOnClosing) {
  constexpr int kFiles = 200;
  const TemporaryFolder data;
  ServerProcess server(data.path(), {.launcher = {"prlimit", fmt::format("--nofile={}", kFiles)}});
  // Far more than a socket's buffers hold, so that the file stays open while the client reads nothing.
  std::ofstream(data.path() / "TNDRL.RAR") << std::string(8 << 20, 'r');

  // More than the descriptors allow, from many addresses, so that no address's share is what stops them.
  std::vector<SlowReader> readers;
  readers.reserve(kFiles);
  for (int i = 0; i < kFiles * 5 / 8; ++i) {
    readers.emplace_back(server.port(), fmt::format("127.0.1.{}", 1 + i % 40));
  }
  std::size_t sent = 0;
  for (const SlowReader& reader : readers) {
    const std::string first = reader.firstBytes(std::chrono::milliseconds(sent == 0 ? 5000 : 20));
    if (first.empty()) continue;
    EXPECT_THAT(first, ::testing::StartsWith("HTTP/1.1 200 "));
    ++sent;
  }
  EXPECT_GT(sent, kFiles / 8);
  EXPECT_THAT(server.errors(), IsEmpty());

  // A closed connection gives back its descriptors at once, not when the daemon would find it silent. They
  // close while the server is paused, so that each thread finds all of its own closed at once, and is then
  // still to take the next.
  ::kill(server.id(), SIGSTOP);
  readers.clear();
  ::kill(server.id(), SIGCONT);
  // Only the listening socket is left.
  EXPECT_TRUE(soon([&] { return connectionFiles(server.id()) == 1; })) << connectionFiles(server.id());
  EXPECT_EQ(server.visitor().get("TNDRL.RAR").status, 200);
}

}  // namespace
}  // namespace vardello::testing
