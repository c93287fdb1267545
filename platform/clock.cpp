/*
 * Reads the system clocks; local time is the UTC count plus the zone's offset at that instant, so
 * at UTC+8 it runs 28800 seconds ahead.
 */
#include "platform/clock.h"

#include <ctime>

namespace vardello {

Moment SystemClock::now() const {
  const std::time_t universal = std::time(nullptr);
  std::tm local{};
  localtime_r(&universal, &local);
  return Moment(std::chrono::seconds(universal + local.tm_gmtoff));
}

std::chrono::steady_clock::time_point SystemClock::steadyNow() const {
  return std::chrono::steady_clock::now();
}

}  // namespace vardello
