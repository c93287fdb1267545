#include "host/stuck_requests.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <array>

#include "host/arriving_requests.h"

namespace vardello {
namespace {

// A client's pause is no reason to refuse it, but a stuck thread runs all through it.
constexpr auto kLongestPause = std::chrono::seconds(1);

// Read and thrown away before the connection is shut down, so that the kernel closes it with the answer
// rather than dropping the answer for a reset; a client that sends more than this may lose it.
constexpr std::size_t kDrainedBytes = 64 << 10;

constexpr std::string_view kStuckAnswer =
    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

void endStuck(int socket) {
  answerPastTheDaemon(socket, kStuckAnswer);
  std::array<char, 4096> bytes{};
  for (std::size_t drained = 0; drained < kDrainedBytes;) {
    const auto got = ::recv(socket, bytes.data(), bytes.size(), MSG_DONTWAIT);
    if (got <= 0) break;
    drained += static_cast<std::size_t>(got);
  }
  // The daemon closes a connection whose socket has been shut down as one that its client has left.
  ::shutdown(socket, SHUT_RDWR);
}

}  // namespace

void answerPastTheDaemon(int socket, std::string_view answer) {
  ::send(socket, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void StuckRequests::watch(MHD_Connection& connection) {
  if (MHD_lookup_connection_value(&connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING) ==
          nullptr ||
      MHD_get_connection_info(&connection, MHD_CONNECTION_INFO_HTTP_STATUS) != nullptr) {
    return;
  }
  watched_.push_back({.connection = &connection, .socket = socketOf(connection)});
}

void StuckRequests::forget(const MHD_Connection& connection) {
  std::erase_if(watched_, [&](const Watched& entry) { return entry.connection == &connection; });
}

StuckRequests::Read StuckRequests::measure(int socket) {
  int unread = 0;
  tcp_info info{};
  socklen_t size = sizeof info;
  pollfd end{.fd = socket, .events = POLLRDHUP};
  if (::ioctl(socket, FIONREAD, &unread) != 0 ||
      ::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 || ::poll(&end, 1, 0) < 0) {
    return {};
  }
  return {.bytes = info.tcpi_bytes_received - static_cast<std::uint64_t>(unread),
          .waiting = unread > 0 || (end.revents & POLLRDHUP) != 0};
}

bool StuckRequests::check(bool keptRunning) {
  if (watched_.empty()) return false;
  const auto now = Clock::now();
  bool anyMoved = false;
  std::erase_if(watched_, [&](Watched& entry) {
    // The daemon's own refusal is being sent, of a malformed chunk for one, and it closes the connection.
    if (MHD_get_connection_info(entry.connection, MHD_CONNECTION_INFO_HTTP_STATUS) != nullptr) return true;
    const Read read = measure(entry.socket);
    const bool moved = !entry.measured || read.bytes != entry.read.bytes;
    // What was waiting at the last check had been reported to the daemon already, since this run found no
    // new event, and so it was read at this run unless the connection is stuck.
    const bool stuck = !moved && (entry.read.waiting || (keptRunning && now - entry.since >= kLongestPause));
    if (moved) entry.since = now;
    anyMoved = anyMoved || (moved && entry.measured);
    entry.read = read;
    entry.measured = true;
    if (stuck) endStuck(entry.socket);
    return stuck;
  });
  return anyMoved;
}

}  // namespace vardello
