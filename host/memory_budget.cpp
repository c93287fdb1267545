#include "host/memory_budget.h"

#include <utility>

namespace vardello {

bool MemoryBudget::Share::resize(std::uint64_t bytes) {
  if (bytes <= charged_) {
    budget_.give(pool_, client_, charged_ - bytes);
    charged_ = bytes;
    return true;
  }
  // The reserve is for when the budget is spent, so a share that grows is moved back to the budget if it can.
  for (const int pool : {kBudget, kReserve}) {
    if (pool == kReserve && bytes > kFreeBytes) break;
    const bool moves = charged_ > 0 && pool != pool_;
    if (!budget_.take(pool, client_, moves ? bytes : bytes - charged_)) continue;
    if (moves) budget_.give(pool_, client_, charged_);
    pool_ = pool;
    charged_ = bytes;
    return true;
  }
  budget_.give(pool_, client_, std::exchange(charged_, 0));
  return false;
}

bool MemoryBudget::take(int pool, const std::string& client, std::uint64_t bytes) {
  const auto takeFromAll = [&] {
    auto& spent = spent_[pool];
    for (std::uint64_t now = spent; now + bytes <= kMost[pool];) {
      if (spent.compare_exchange_weak(now, now + bytes)) return true;
    }
    return false;
  };
  if (client.empty()) return takeFromAll();
  return clients_.change(client, [&](Held& held) {
    if (held.bytes[pool] + bytes > clientMost_[pool] || !takeFromAll()) return false;
    held.bytes[pool] += bytes;
    return true;
  });
}

void MemoryBudget::give(int pool, const std::string& client, std::uint64_t bytes) {
  if (bytes == 0) return;
  spent_[pool] -= bytes;
  if (!client.empty()) clients_.change(client, [&](Held& held) { held.bytes[pool] -= bytes; });
}

}  // namespace vardello
