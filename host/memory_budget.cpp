#include "host/memory_budget.h"

#include <sys/socket.h>

#include <algorithm>
#include <utility>

namespace vardello {

MemoryBudget::Share::~Share() {
  stopWaiting();
  resize(0);
}

bool MemoryBudget::Share::resize(std::uint64_t bytes) { return resize(bytes, true); }

bool MemoryBudget::Share::tryResize(std::uint64_t bytes) { return resize(bytes, false); }

bool MemoryBudget::Share::resize(std::uint64_t bytes, bool emptyOnFailure) {
  // Only a taker changes the state besides this thread, and only to kTaken; so a failed exchange means taken.
  std::uint64_t now = state_;
  if (now == kTaken) return bytes == 0;
  const std::uint64_t charged = bytesOf(now);
  const int pool = poolOf(now);
  if (bytes <= charged) {
    if (!state_.compare_exchange_strong(now, state(bytes, pool))) return bytes == 0;
    budget_.give(pool, client_, charged - bytes);
    return true;
  }
  // The reserve is for when the budget is spent, so a share that grows is moved back to the budget if it can;
  // and others lose what they hold only when neither has room.
  for (const bool makingRoom : {false, true}) {
    for (const int to : {kBudget, kReserve}) {
      if (to == kReserve && bytes > kFreeBytes) break;
      const bool moves = charged > 0 && to != pool;
      const std::uint64_t more = moves ? bytes : bytes - charged;
      if (!budget_.take(to, client_, more, makingRoom)) continue;
      if (!state_.compare_exchange_strong(now, state(bytes, to))) {
        budget_.give(to, client_, more);
        return false;
      }
      if (moves) budget_.give(pool, client_, charged);
      return true;
    }
  }
  if (emptyOnFailure && state_.compare_exchange_strong(now, state(0, pool))) {
    budget_.give(pool, client_, charged);
  }
  return false;
}

void MemoryBudget::Share::waitOnClient(int socket) {
  if (client_.empty()) return;
  budget_.clients_.change(client_, [&](Held& held) {
    if (waiting_) return;
    socket_ = socket;
    waiting_ = held.waiting.insert(held.waiting.end(), this);
  });
}

void MemoryBudget::Share::stopWaiting() {
  if (client_.empty()) return;
  budget_.clients_.change(client_, [&](Held& held) {
    if (waiting_) held.waiting.erase(*std::exchange(waiting_, std::nullopt));
  });
}

bool MemoryBudget::takeFromAll(int pool, std::uint64_t bytes) {
  auto& spent = spent_[pool];
  for (std::uint64_t now = spent; now + bytes <= kMost[pool];) {
    if (spent.compare_exchange_weak(now, now + bytes)) return true;
  }
  return false;
}

bool MemoryBudget::take(int pool, const std::string& client, std::uint64_t bytes, bool makingRoom) {
  for (int taken = 0;; ++taken) {
    bool shareIsFull = false;
    const bool fits = client.empty() ? takeFromAll(pool, bytes) : clients_.change(client, [&](Held& held) {
      shareIsFull = held.bytes[pool] + bytes > clientMost_[pool];
      if (shareIsFull || !takeFromAll(pool, bytes)) return false;
      held.bytes[pool] += bytes;
      return true;
    });
    if (fits) return true;
    // A client that holds its share has no more to take, from anybody.
    if (shareIsFull || !makingRoom || taken == kMostTakenAtOnce) return false;
    if (!takeFromWhoeverHoldsMost(pool, client, bytes)) return false;
  }
}

void MemoryBudget::give(int pool, const std::string& client, std::uint64_t bytes) {
  if (bytes == 0) return;
  spent_[pool] -= bytes;
  if (!client.empty()) clients_.change(client, [&](Held& held) { held.bytes[pool] -= bytes; });
}

bool MemoryBudget::takeFromWhoeverHoldsMost(int pool, const std::string& client, std::uint64_t bytes) {
  const auto takenFrom = [pool](const Share& share) {
    const std::uint64_t now = share.state_;
    return now != Share::kTaken && Share::poolOf(now) == pool && Share::bytesOf(now) > 0;
  };
  const std::uint64_t own =
      client.empty() ? 0 : clients_.change(client, [&](Held& held) { return held.bytes[pool]; });
  const auto most = clients_.largest([&](const Held& held) {
    return std::ranges::any_of(held.waiting, [&](const Share* share) { return takenFrom(*share); })
               ? held.bytes[pool]
               : 0;
  });
  if (!most || most->second <= own + bytes) return false;
  return clients_.change(most->first, [&](Held& held) {
    for (auto share = held.waiting.begin(); share != held.waiting.end(); ++share) {
      if (!takenFrom(**share)) continue;
      // The owner's thread may be changing it meanwhile, but only this exchange can take it.
      const std::uint64_t was = (*share)->state_.exchange(Share::kTaken);
      if (was == Share::kTaken) continue;
      spent_[Share::poolOf(was)] -= Share::bytesOf(was);
      held.bytes[Share::poolOf(was)] -= Share::bytesOf(was);
      // The daemon closes a connection whose socket has been shut down as one that its client has left.
      ::shutdown((*share)->socket_, SHUT_RDWR);
      (*share)->waiting_.reset();
      held.waiting.erase(share);
      return true;
    }
    return false;
  });
}

}  // namespace vardello
