#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vardello::testing {

// For what a server does in its own time. False when it never happens, so that the test fails and does not
// hang.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::seconds patience = std::chrono::seconds(90)) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// For what the server does at once, or long before the daemon would find a connection silent.
inline bool soon(const std::function<bool()>& condition) {
  return waitUntil(condition, std::chrono::seconds(5));
}

}  // namespace vardello::testing
