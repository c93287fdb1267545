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

#include "tests/support/test_site.h"
#include "tests/support/wait_until.h"

namespace vardello::testing {
namespace {

TEST(PictureCodeFlood, LeavesAVisitorElsewhereTheCodeThatTheyRead) {
  TestSite site;
  site.sql("UPDATE config SET 开关 = -1 WHERE ID = 1");
  // A script can name the site's page, as the site's own picture does, so that its pictures begin sessions.
  const std::string picture =
      "GET /images/GetCode.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nReferer: http://127.0.0.1/admin.asp\r\n";
  std::string batch;
  for (int i = 0; i < 99; ++i) batch += picture + "\r\n";
  batch += picture + "Connection: close\r\n\r\n";

  // Each picture that comes without a cookie begins a session.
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
  person.get("images/GetCode.asp");
  const std::string code =
      VisitorSession(site.sessions(), person.cookies[VisitorSession::kIdCookie], "").text("CheckCode");
  // More than all anonymous visitors together may hold, while the person types the code.
  const std::size_t before = begun;
  EXPECT_TRUE(waitUntil([&] { return begun >= before + SessionStore::kMostAnonymous * 5 / 4; }));
  EXPECT_THAT(
      person.post("admin.asp", {{"user", "admin"}, {"password", TestSite::kPassword}, {"CheckCode", code}}),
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

// The kernel's own record of an address to add to an interface.
struct AddressRequest {
  in6_addr address;
  std::uint32_t prefixLength;
  int interface;
};

// Makes this thread, and the threads that it starts, a network of their own, whose loopback has the addresses
// fd00::1 to fd00::`count` besides ::1 and 127.0.0.0/8. False when the machine does not allow it.
bool useNetworkWithAddressesOfOneSlash64(int count) {
  if (::unshare(CLONE_NEWNET) != 0) return false;
  const FileDescriptor control(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  ifreq loopback{};
  std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
  if (::ioctl(control.get(), SIOCGIFFLAGS, &loopback) != 0) return false;
  loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
  if (::ioctl(control.get(), SIOCSIFFLAGS, &loopback) != 0) return false;
  AddressRequest added{.prefixLength = 128, .interface = static_cast<int>(::if_nametoindex("lo"))};
  for (int i = 1; i <= count; ++i) {
    ::inet_pton(AF_INET6, fmt::format("fd00::{}", i).c_str(), &added.address);
    if (::ioctl(control.get(), SIOCSIFADDR, &added) != 0) return false;
  }
  return true;
}

// A connection from `from` that has begun a request; none where the server refused it.
FileDescriptor beginRequest(const std::string& from, int port) {
  FileDescriptor socket(::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in6 local{.sin6_family = AF_INET6};
  ::inet_pton(AF_INET6, from.c_str(), &local.sin6_addr);
  sockaddr_in6 server{.sin6_family = AF_INET6, .sin6_port = htons(static_cast<std::uint16_t>(port))};
  server.sin6_addr = in6addr_loopback;
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
    ADD_FAILURE() << "cannot connect from " << from << ": "
                  << std::strerror(errno);  // NOLINT(concurrency-mt-unsafe)
    return FileDescriptor();
  }
  constexpr std::string_view kBegun = "GET /admin.asp HTTP/1.1\r\n";
  ::send(socket.get(), kBegun.data(), kBegun.size(), MSG_NOSIGNAL);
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
  bool madeNetwork = false;
  std::jthread([&] {
    madeNetwork = useNetworkWithAddressesOfOneSlash64(kAddresses);
    if (!madeNetwork) return;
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
  }).join();
  if (!madeNetwork) GTEST_SKIP() << "this machine lets the test make no network of its own";
}

}  // namespace
}  // namespace vardello::testing
