#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "host/by_client.h"

namespace vardello {

// Bounds the memory of the forms that are still arriving and of the answers that are being built or fetched:
// all that a request holds of them, spare capacity and parsers included. Without it, anybody could exhaust
// the machine by opening many connections and stalling each. Each client, as `clientOf` names it, holds at
// most its share, whatever its requests hold, so that one address cannot spend what everybody else needs.
// Safe across threads.
class MemoryBudget {
 public:
  static constexpr std::uint64_t kBytes = 128 << 20;

  // A request of at most kFreeBytes may also take from a reserve of kReserveBytes beyond the budget, so that
  // signing in and signing for go on when large requests have spent it. The reserve is bounded too, since a
  // free allowance for each request would be gigabytes across thousands of connections. A client holds at
  // most an eighth of it, as it does of the connections.
  static constexpr std::uint64_t kFreeBytes = 64 << 10;
  static constexpr std::uint64_t kReserveBytes = 16 << 20;
  static constexpr std::uint64_t kClientReserveBytes = kReserveBytes / 8;

  // `clientBytes` is what one client may hold of the budget.
  explicit MemoryBudget(std::uint64_t clientBytes) : clientMost_{clientBytes, kClientReserveBytes} {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // What one request holds. It is given back with this object.
  class Share {
   public:
    // Held against the client's share as well, unless `client` is empty, as for a trusted proxy, which bounds
    // its own clients.
    explicit Share(MemoryBudget& budget, std::string client = {})
        : budget_(budget), client_(std::move(client)) {}
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    ~Share() { resize(0); }

    // False when there is no room for so much; the share is then empty. No more than it holds always fits.
    bool resize(std::uint64_t bytes);

   private:
    MemoryBudget& budget_;
    const std::string client_;
    std::uint64_t charged_ = 0;
    int pool_ = kBudget;  // where `charged_` is held
  };

 private:
  static constexpr int kBudget = 0;
  static constexpr int kReserve = 1;
  static constexpr std::array<std::uint64_t, 2> kMost = {kBytes, kReserveBytes};

  struct Held {  // by one client, in each pool
    std::array<std::uint64_t, 2> bytes{};
    bool operator==(const Held&) const = default;
  };

  bool take(int pool, const std::string& client, std::uint64_t bytes);
  void give(int pool, const std::string& client, std::uint64_t bytes);

  const std::array<std::uint64_t, 2> clientMost_;
  std::array<std::atomic<std::uint64_t>, 2> spent_{};
  ByClient<Held> clients_;
};

}  // namespace vardello
