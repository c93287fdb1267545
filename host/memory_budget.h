#pragma once

#include <atomic>
#include <cstdint>

namespace vardello {

// Bounds the memory of the forms that are still arriving and the answers that are still being fetched: all
// that a request holds of them, spare capacity and parsers included. Without it, anybody could exhaust the
// machine by opening many connections and stalling each. Safe across threads.
class MemoryBudget {
 public:
  static constexpr std::uint64_t kBytes = 128 << 20;

  // A request of at most kFreeBytes may also take from a reserve of kReserveBytes beyond the budget, so that
  // signing in and signing for go on when large requests have spent it. The reserve is bounded too, since a
  // free allowance for each request would be gigabytes across thousands of connections.
  static constexpr std::uint64_t kFreeBytes = 64 << 10;
  static constexpr std::uint64_t kReserveBytes = 16 << 20;

  // What one request holds. It is given back with this object.
  class Share {
   public:
    explicit Share(MemoryBudget& budget) : budget_(budget) {}
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    ~Share() { resize(0); }

    // False when there is no room for so much; the share is then empty.
    bool resize(std::uint64_t bytes);

   private:
    MemoryBudget& budget_;
    std::uint64_t charged_ = 0;
  };

 private:
  std::atomic<std::uint64_t> spent_ = 0;
};

}  // namespace vardello
