#pragma once

#include <chrono>

#include "platform/calendar.h"

namespace vardello {

// The only source of time, so that a test can set it. Safe across threads.
class Clock {
 public:
  virtual ~Clock() = default;

  // The server's local date and time.
  virtual Moment now() const = 0;

  // A time that never jumps, for time-outs.
  virtual std::chrono::steady_clock::time_point steadyNow() const = 0;

  Day today() const { return dayOf(now()); }
};

class SystemClock final : public Clock {
 public:
  Moment now() const override;
  std::chrono::steady_clock::time_point steadyNow() const override;
};

}  // namespace vardello
