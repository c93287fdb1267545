#include "host/memory_budget.h"

#include <utility>

namespace vardello {

bool MemoryBudget::Share::resize(std::uint64_t bytes) {
  if (charged_ > 0) budget_.spent_ -= std::exchange(charged_, 0);
  if (bytes == 0) return true;

  const std::uint64_t most = bytes <= kFreeBytes ? kBytes + kReserveBytes : kBytes;
  for (std::uint64_t spent = budget_.spent_; spent + bytes <= most;) {
    if (budget_.spent_.compare_exchange_weak(spent, spent + bytes)) {
      charged_ = bytes;
      return true;
    }
  }
  return false;
}

}  // namespace vardello
