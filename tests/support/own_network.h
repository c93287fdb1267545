// A network of the test's own, with IPv6 addresses of its choosing on its loopback, and connections from any
// of its addresses.
#pragma once

#include <arpa/inet.h>
#include <fmt/format.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/file.h"

namespace vardello::testing {

// The kernel's own record of an address to add to an interface.
struct AddressRequest {
  in6_addr address;
  std::uint32_t prefixLength;
  int interface;
};

// Makes this thread, and the threads and processes that it starts, a network of their own, whose loopback has
// these IPv6 addresses besides ::1 and 127.0.0.0/8. False when the machine does not allow it.
inline bool useNetworkWithAddresses(const std::vector<std::string>& addresses) {
  if (::unshare(CLONE_NEWNET) != 0) return false;
  const FileDescriptor control(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  ifreq loopback{};
  std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
  if (::ioctl(control.get(), SIOCGIFFLAGS, &loopback) != 0) return false;
  loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
  if (::ioctl(control.get(), SIOCSIFFLAGS, &loopback) != 0) return false;
  AddressRequest added{.prefixLength = 128, .interface = static_cast<int>(::if_nametoindex("lo"))};
  for (const std::string& address : addresses) {
    ::inet_pton(AF_INET6, address.c_str(), &added.address);
    if (::ioctl(control.get(), SIOCSIFADDR, &added) != 0) return false;
  }
  return true;
}

// The addresses that `pattern` gives with its one field numbered from `first`, `count` of them.
inline std::vector<std::string> numberedAddresses(const char* pattern, int first, int count) {
  std::vector<std::string> all;
  for (int i = first; i < first + count; ++i) all.push_back(fmt::format(fmt::runtime(pattern), i));
  return all;
}

// Runs `test` on a thread of its own, which has a network of its own with these addresses when any of them is
// an IPv6 address, as a network belongs to the thread that makes it. False, and `test` has not run, when the
// machine does not allow that.
inline bool runFrom(const std::vector<std::string>& addresses, const std::function<void()>& test) {
  const bool overIPv6 = std::ranges::any_of(
      addresses, [](const std::string& address) { return address.find(':') != std::string::npos; });
  bool ran = false;
  std::jthread([&] {
    if (overIPv6 && !useNetworkWithAddresses(addresses)) return;
    ran = true;
    test();
  }).join();
  return ran;
}

// A connection from `from`, an IPv4 or an IPv6 address, to the server on the loopback; none where it cannot
// be made.
inline FileDescriptor connectFrom(const std::string& from, int port) {
  const bool overIPv6 = from.find(':') != std::string::npos;
  FileDescriptor socket(::socket(overIPv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int on = 1;
  ::setsockopt(socket.get(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
  sockaddr_storage local{};
  sockaddr_storage server{};
  socklen_t length = 0;
  if (overIPv6) {
    auto& near = reinterpret_cast<sockaddr_in6&>(local);
    auto& far = reinterpret_cast<sockaddr_in6&>(server);
    near.sin6_family = far.sin6_family = AF_INET6;
    ::inet_pton(AF_INET6, from.c_str(), &near.sin6_addr);
    far.sin6_addr = in6addr_loopback;
    far.sin6_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof(sockaddr_in6);
  } else {
    auto& near = reinterpret_cast<sockaddr_in&>(local);
    auto& far = reinterpret_cast<sockaddr_in&>(server);
    near.sin_family = far.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &near.sin_addr);
    ::inet_pton(AF_INET, "127.0.0.1", &far.sin_addr);
    far.sin_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof(sockaddr_in);
  }
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&local), length) != 0 ||
      ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&server), length) != 0) {
    return FileDescriptor();
  }
  return socket;
}

inline void sendAll(const FileDescriptor& socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

}  // namespace vardello::testing
