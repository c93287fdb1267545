#pragma once

#include <future>
#include <latch>
#include <vector>

namespace vardello::testing {

// Runs `task(0)` to `task(count - 1)`, each on its own thread and all starting together. Returns their
// results in that order.
template <class Task>
auto atOnce(int count, Task task) {
  using Result = decltype(task(0));
  std::latch start(count);
  std::vector<std::future<Result>> running;
  running.reserve(count);
  for (int i = 0; i < count; ++i) {
    running.push_back(std::async(std::launch::async, [&, i] {
      start.arrive_and_wait();
      return task(i);
    }));
  }
  std::vector<Result> results;
  results.reserve(count);
  for (auto& one : running) results.push_back(one.get());
  return results;
}

}  // namespace vardello::testing
