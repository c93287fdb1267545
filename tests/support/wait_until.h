#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vardello::testing {

// For what a server does in its own time. False when it never happens, so that the test fails and does not
// hang.
inline bool waitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace vardello::testing
