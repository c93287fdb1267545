/*
 * Turns a document's terms into deadlines, in calendar days for signing and in exact hours for
 * feedback.
 */
#include "records/terms.h"

#include "platform/failure.h"
#include "platform/text.h"

namespace vardello {

std::optional<Day> Terms::signForDeadline(Moment published) const {
  if (!limitsSignFor) return std::nullopt;
  // Published at any hour of 3 May with 2 days, the last day is 5 May.
  return dayOf(published) + std::chrono::days(signForDays);
}

Moment Terms::feedbackDeadline(Moment published) const {
  using namespace std::chrono;
  if (!isDigits(feedbackHours)) throw Failure(Failure::kBadValue, "反馈时限不是整数");
  // Any number of digits can be typed; the calendar ends here.
  constexpr Moment kLastMoment = Day(year(10000) / January / 1) - seconds(1);
  const auto limit = parseInteger(feedbackHours);
  // Tested before adding, so a huge number gives the last moment instead of overflowing.
  if (!limit || *limit > floor<hours>(kLastMoment - published).count()) return kLastMoment;
  return published + hours(*limit);
}

}  // namespace vardello
