// Clients on slow lines: they send or read a step's worth of bytes at a time, at a rate that the test says.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "platform/file.h"

namespace vardello::testing {

constexpr std::chrono::milliseconds kPaceStep{50};

constexpr std::size_t bytesPerStep(std::uint64_t bytesPerSecond) {
  return static_cast<std::size_t>(bytesPerSecond * kPaceStep.count() / 1000);
}

// Hands `bytes` to `send` in steps, at about `bytesPerSecond` in all: a step that comes late, because the
// server or the machine kept the client waiting, is made up at once, as a line's buffer would be.
template <class Send>
void sendAtRate(std::string_view bytes, std::uint64_t bytesPerSecond, Send send) {
  for (auto next = std::chrono::steady_clock::now(); !bytes.empty(); next += kPaceStep) {
    std::this_thread::sleep_until(next);
    const std::string_view piece = bytes.substr(0, bytesPerStep(bytesPerSecond));
    send(piece);
    bytes.remove_prefix(piece.size());
  }
}

// What comes on `socket` up to the server's close, read at about `bytesPerSecond`; what came before a silence
// of half a minute, should the server fall silent.
inline std::string readAtRate(const FileDescriptor& socket, std::uint64_t bytesPerSecond) {
  std::string answer;
  std::string piece(bytesPerStep(bytesPerSecond), '\0');
  for (auto next = std::chrono::steady_clock::now();; next += kPaceStep) {
    std::this_thread::sleep_until(next);
    pollfd waiting{.fd = socket.get(), .events = POLLIN};
    if (::poll(&waiting, 1, 30'000) != 1) break;
    const ssize_t count = ::recv(socket.get(), piece.data(), piece.size(), 0);
    if (count <= 0) break;
    answer.append(piece.data(), static_cast<std::size_t>(count));
  }
  return answer;
}

}  // namespace vardello::testing
