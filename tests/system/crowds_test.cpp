// Clients that begin sessions or open connections as fast as they can, beside visitors elsewhere.
#include <arpa/inet.h>
#include <fmt/format.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "tests/support/own_network.h"
#include "tests/support/peak_memory.h"
#include "tests/support/server_process.h"
#include "tests/support/test_site.h"
#include "tests/support/wait_until.h"

namespace vardello::testing {
namespace {

constexpr std::string_view kFormType = "application/x-www-form-urlencoded";

TEST(PictureCodeFlood, LeavesAVisitorElsewhereTheCodeThatTheyRead) {
  TestSite site;
  site.sql("UPDATE config SET 开关 = -1 WHERE ID = 1");
  // A script can ask for the sign-in page as a browser does, so that each form that it is shown begins a
  // session.
  const std::string form = "GET /admin.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\n";
  std::string batch;
  for (int i = 0; i < 99; ++i) batch += form + "\r\n";
  batch += form + "Connection: close\r\n\r\n";

  // Each form that is asked for without a cookie begins a session.
  std::atomic<std::size_t> begun = 0;
  std::atomic<bool> flooding = true;
  constexpr int kFlooders = 4;
  std::vector<std::jthread> flood;
  flood.reserve(kFlooders);
  for (int i = 0; i < kFlooders; ++i) {
    flood.emplace_back([&] {
      while (flooding) {
        Socket socket(site.port(), "127.0.0.5");
        socket.send(batch);
        const std::string answers = socket.receiveAll();
        std::size_t cookies = 0;
        for (auto at = answers.find("Set-Cookie: "); at != std::string::npos;
             at = answers.find("Set-Cookie: ", at + 1)) {
          ++cookies;
        }
        begun += cookies;
      }
    });
  }

  Client person = site.visitor("127.0.0.6");
  const SignInForm read = openSignInForm(person);
  // More than all anonymous visitors together may hold, while the person types the code.
  const std::size_t before = begun;
  EXPECT_TRUE(waitUntil([&] { return begun >= before + SessionStore::kMostAnonymous * 5 / 4; }));
  EXPECT_THAT(person.post("admin.asp", read.fields("admin", TestSite::kPassword, read.code)),
              RedirectsTo("list.asp"));
  flooding = false;
}

// An office's notifiers poll together, each on the connection that it keeps open, and a proxy in front sends
// many requests at once; whatever the number that come together, none waits for the next to arrive.
TEST(KeptOpenConnections, AreAllAnsweredWhenTheirRequestsComeTogether) {
  TestSite site({.settings = "ProxyAddresses = 127.0.0.4\n"});  // a proxy holds no share of the connections
  constexpr std::size_t kConnections = 3000;
  constexpr int kBursts = 80;
  const std::string poll = "GET /images/BG_line.gif HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::vector<Socket> kept;
  kept.reserve(kConnections);
  for (std::size_t i = 0; i < kConnections; ++i) {
    kept.emplace_back(site.port(), "127.0.0.4").send(poll);
    ASSERT_EQ(kept.back().receiveReply().status, 200);
  }
  for (int burst = 0; burst < kBursts; ++burst) {
    SCOPED_TRACE(fmt::format("burst {}", burst));
    for (Socket& socket : kept) socket.send(poll);
    // An answer that waits is let go only by the connections' minute of silence.
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_EQ(std::ranges::count_if(kept, [](Socket& socket) { return socket.receiveReply().status == 200; }),
              kConnections);
    ASSERT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(20));
  }
}

// A connection from `from` that has begun a request; none where the server refused it.
FileDescriptor beginRequest(const std::string& from, int port) {
  FileDescriptor socket = connectFrom(from, port);
  if (!socket) {
    ADD_FAILURE() << "cannot connect from " << from << ": "
                  << std::strerror(errno);  // NOLINT(concurrency-mt-unsafe)
    return socket;
  }
  sendAll(socket, "GET /admin.asp HTTP/1.1\r\n");
  return socket;
}

// Whether the server answers the request once it is whole.
bool isAnswered(const FileDescriptor& socket) {
  constexpr std::string_view kEnd = "Host: [::1]\r\nConnection: close\r\n\r\n";
  ::send(socket.get(), kEnd.data(), kEnd.size(), MSG_NOSIGNAL);
  const timeval patience{.tv_sec = 30};
  ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  char byte = 0;
  return ::recv(socket.get(), &byte, 1, 0) == 1;
}

// Whoever holds one address of a /64 can use all of them.
TEST(SlashSixtyFour, HoldsOneShareOfTheConnectionsWhateverAddressesItUses) {
  constexpr int kAddresses = 9;
  constexpr std::size_t kBeyond = 40;  // more than the threads that may each let one more in at once
  const bool ran = runFrom(numberedAddresses("fd00::{}", 1, kAddresses), [&] {
    // Patient, so that no deadline closes a connection while a busy machine opens the rest.
    const TestSite site({.listen = "[::]:0",
                         .patience = std::chrono::seconds(300),
                         .headerPatience = std::chrono::seconds(200)});
    const std::size_t share = site.http().connectionsPerAddress();
    std::vector<FileDescriptor> crowd;
    for (std::size_t i = 0; i < share + kBeyond; ++i) {
      crowd.push_back(beginRequest(fmt::format("fd00::{}", i % kAddresses + 1), site.port()));
    }

    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(site.visitor("127.0.0.2").get("admin.asp").status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
    EXPECT_THAT(std::ranges::count_if(crowd, isAnswered),
                AllOf(::testing::Ge(share), ::testing::Lt(share + kBeyond)));
  });
  if (!ran) GTEST_SKIP() << "this machine lets the test make no network of its own";
}

// A few clients, each holding many forms that stop short of their end, or all the connections that it may
// hold, with requests whose headers never end.
TEST(Crowds, WhoseClientsEachKeepWithinTheirShareLeaveRoomForAVisitorElsewhere) {
  const struct {
    const char* name;
    std::vector<std::string> crowd;
    bool holdsMemory;
    bool holdsConnections;
  } kCases[] = {
      {"eight IPv4 addresses", numberedAddresses("127.0.0.{}", 10, 8), true, false},
      {"ten IPv4 addresses", numberedAddresses("127.0.1.{}", 10, 10), false, true},
      {"sixteen /64s of one /56", numberedAddresses("fd00:0:0:{:x}::1", 0, 16), true, true},
      {"eight /64s of one /48", numberedAddresses("fd00:0:0:{:x}00::1", 1, 8), true, false},
  };
  // Forms of three sizes, largest first: the two larger wait on the disk beyond a small buffer, and the
  // smallest in that buffer alone.
  const std::string kForms[] = {"user=" + std::string(1'000'000, 'x'), "user=" + std::string(30'000, 'x'),
                                "user=" + std::string(1'000, 'x')};
  const int kFormsOfEachSize[] = {31, 80, 60};
  bool skipped = false;
  for (const auto& row : kCases) {
    const bool ran = runFrom(row.crowd, [&] {
      SCOPED_TRACE(row.name);
      // A server of 2,000 connections, 250 for each client, so that ten clients can ask for all of them.
      const TemporaryFolder data;
      ServerProcess server(data.path(), {.listen = "[::]:0", .launcher = {"prlimit", "--nofile=4256"}});
      const auto send = [&](const std::string& from, std::string_view bytes) {
        FileDescriptor socket = connectFrom(from, server.port());
        sendAll(socket, bytes);
        return socket;
      };
      std::vector<FileDescriptor> held;
      // Each size from all the clients before the next, once the server has taken it in, so that the smaller
      // fill what the larger leave.
      for (std::size_t size = 0; row.holdsMemory && size < std::size(kForms); ++size) {
        for (const std::string& from : row.crowd) {
          const std::string& form = kForms[size];
          const std::string stopsShort =
              server.visitor(from).head("POST", "admin.asp", kFormType, form.size()) +
              form.substr(0, form.size() - 100);
          for (int i = 0; i < kFormsOfEachSize[size]; ++i) held.push_back(send(from, stopsShort));
        }
        settledPeakMegabytes(server.id());
      }
      for (const std::string& from : row.crowd) {
        for (int i = 0; row.holdsConnections && i < 260; ++i) {
          held.push_back(send(from, "GET /admin.asp HTTP/1.1\r\n"));
        }
      }
      settledPeakMegabytes(server.id());
      for (int visit = 0; visit < 10; ++visit) {
        SCOPED_TRACE(fmt::format("visit {}", visit));
        const auto begun = std::chrono::steady_clock::now();
        const Reply home = server.visitor("127.0.0.2").get("index.asp");
        EXPECT_EQ(home.status, 200);
        EXPECT_THAT(home.text, HasSubstr("</html>"));
        EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(1));
      }
    });
    skipped = skipped || !ran;
  }
  if (skipped) GTEST_SKIP() << "this machine lets the test make no network of its own, for the IPv6 rows";
}

}  // namespace
}  // namespace vardello::testing
