#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <optional>
#include <string>

#include "host/by_client.h"

namespace vardello {

// Bounds the memory of the forms that are still arriving and of the answers that are being built or fetched:
// all that a request holds of them, spare capacity and parsers included. Without it, anybody could exhaust
// the machine by opening many connections and stalling each. Each client, as `clientOf` names it, holds at
// most its share, whatever its requests hold, so that one address cannot spend what everybody else needs.
//
// The shares add up to more than there is, so that a client may use what others leave. So when a request
// finds it all spent, it takes from whoever holds most, if that is more than the request would leave it
// holding itself: that client's oldest request that is waiting on its client, for the rest of its body or to
// read its answer, is ended. A handful of clients that each keep within their share therefore lock nobody
// out. Safe across threads.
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

  // What one request holds. It is given back with this object. Used on the request's thread, while others
  // may take it for a newcomer.
  class Share {
   public:
    // Held against the client's share as well, unless `client` is empty, as for a trusted proxy, which bounds
    // its own clients.
    explicit Share(MemoryBudget& budget, std::string client = {})
        : budget_(budget), client_(std::move(client)) {}
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    ~Share();

    // False when there is no room for so much, or when the share was taken; the share is then empty. No more
    // than it holds always fits.
    bool resize(std::uint64_t bytes);
    // The same, but what it held stays held when there is no room.
    bool tryResize(std::uint64_t bytes);

    // While the request waits on its client, the share may be taken for a newcomer: it is then emptied at
    // once, and `socket` shut down, so that the daemon closes the connection and lets go of what it held.
    // Nothing is taken from a share without a client.
    void waitOnClient(int socket);
    void stopWaiting();

   private:
    friend class MemoryBudget;
    bool resize(std::uint64_t bytes, bool emptyOnFailure);
    // What it holds and where, in one word, so that taking it is one exchange however its owner changes it.
    static constexpr std::uint64_t kTaken = ~std::uint64_t{0};
    static std::uint64_t state(std::uint64_t bytes, int pool) { return bytes << 1 | pool; }
    static std::uint64_t bytesOf(std::uint64_t state) { return state >> 1; }
    static int poolOf(std::uint64_t state) { return static_cast<int>(state & 1); }

    MemoryBudget& budget_;
    const std::string client_;
    std::atomic<std::uint64_t> state_ = state(0, kBudget);
    // These two are read and written under the lock of the client's tally.
    int socket_ = -1;
    std::optional<std::list<Share*>::iterator> waiting_;
  };

 private:
  static constexpr int kBudget = 0;
  static constexpr int kReserve = 1;
  static constexpr std::array<std::uint64_t, 2> kMost = {kBytes, kReserveBytes};
  // Ended for one request at most, so that a large one cannot end a crowd of others.
  static constexpr int kMostTakenAtOnce = 64;

  struct Held {                            // by one client
    std::array<std::uint64_t, 2> bytes{};  // in each pool
    std::list<Share*> waiting;             // on their clients, the oldest first
    bool operator==(const Held&) const = default;
  };

  // `makingRoom` lets it take from whoever holds most.
  bool take(int pool, const std::string& client, std::uint64_t bytes, bool makingRoom);
  bool takeFromAll(int pool, std::uint64_t bytes);
  void give(int pool, const std::string& client, std::uint64_t bytes);
  // Ends the oldest waiting share in `pool` of whoever holds more there than `client` would after taking
  // `bytes`. False when nobody does.
  bool takeFromWhoeverHoldsMost(int pool, const std::string& client, std::uint64_t bytes);

  const std::array<std::uint64_t, 2> clientMost_;
  std::array<std::atomic<std::uint64_t>, 2> spent_{};
  ByClient<Held> clients_;
};

}  // namespace vardello
