#include "host/build_limiter.h"

#include <algorithm>
#include <functional>

namespace vardello {

BuildLimiter::Turn BuildLimiter::ask(const std::string& holder, Waiter& waiter) {
  const std::lock_guard lock(mutex_);
  Holder& entry = holders_[holder];
  // Nobody waits while a build is free, since each that ends goes at once to a waiter.
  if (building_ < total_) {
    ++entry.building;
    ++building_;
    return Turn::kNow;
  }
  if (entry.waiting.size() >= mostWaiting_) {
    if (entry.building == 0 && entry.waiting.empty()) holders_.erase(holder);
    return Turn::kRefused;
  }
  if (entry.waiting.empty()) turns_.push_back(holder);
  entry.waiting.push_back(&waiter);
  waiter.waiting_ = true;
  ++waiting_;
  return Turn::kLater;
}

BuildLimiter::Waiter* BuildLimiter::nextTurn() {
  if (closed_ || building_ >= total_ || turns_.empty()) return nullptr;
  // The first in line of those that hold the fewest builds.
  const auto turn = std::ranges::min_element(
      turns_, std::less<>(), [&](const std::string& holder) { return holders_.at(holder).building; });
  Holder& entry = holders_.at(*turn);
  Waiter* const waiter = entry.waiting.front();
  entry.waiting.pop_front();
  waiter->waiting_ = false;
  --waiting_;
  ++entry.building;
  ++building_;
  // To the back of the line, if it waits still.
  if (entry.waiting.empty()) {
    turns_.erase(turn);
  } else {
    turns_.splice(turns_.end(), turns_, turn);
  }
  return waiter;
}

void BuildLimiter::end(const std::string& holder) {
  Waiter* next = nullptr;
  {
    const std::lock_guard lock(mutex_);
    const auto entry = holders_.find(holder);
    if (entry == holders_.end()) return;
    --entry->second.building;
    --building_;
    ++ended_;
    if (entry->second.building == 0 && entry->second.waiting.empty()) holders_.erase(entry);
    next = nextTurn();
  }
  if (next != nullptr) next->wake();
}

bool BuildLimiter::withdraw(const std::string& holder, Waiter& waiter) {
  const std::lock_guard lock(mutex_);
  if (!waiter.waiting_) return false;
  waiter.waiting_ = false;
  --waiting_;
  const auto entry = holders_.find(holder);
  std::erase(entry->second.waiting, &waiter);
  if (entry->second.waiting.empty()) {
    turns_.remove(holder);
    if (entry->second.building == 0) holders_.erase(entry);
  }
  return true;
}

void BuildLimiter::close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
}

int BuildLimiter::building() const {
  const std::lock_guard lock(mutex_);
  return building_;
}

std::size_t BuildLimiter::waiting() const {
  const std::lock_guard lock(mutex_);
  return waiting_;
}

std::uint64_t BuildLimiter::ended() const {
  const std::lock_guard lock(mutex_);
  return ended_;
}

}  // namespace vardello
