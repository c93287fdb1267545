/*
 * Writes moments as padded text and reads such text back. Dates and times both go through
 * parseThree, which splits the text and checks each number against its limit; parseDay then checks
 * that the day exists, and parseMoment joins the two halves. Text that does not fit gives an empty
 * optional.
 */
#include "platform/calendar.h"

#include <fmt/compile.h>

#include <array>

#include "platform/text.h"

namespace vardello {
namespace {

// The three numbers of "2009-03-05" or "08:07:06", none of them above its limit.
std::optional<std::array<int, 3>> parseThree(std::string_view text, char separator,
                                             std::array<int, 3> limits) {
  std::array<int, 3> numbers{};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const bool last = i + 1 == numbers.size();
    // For 2009-3-5 the first two rounds read up to the separator and cut it off with the number;
    // the last takes all that is left. A missing separator makes end npos, which is refused below
    // before remove_prefix could use it.
    const std::size_t end = last ? text.size() : text.find(separator);
    const auto number = parseInteger(text.substr(0, end));
    if (end == std::string_view::npos || !number || *number < 0 || *number > limits[i]) return std::nullopt;
    numbers[i] = static_cast<int>(*number);
    if (!last) text.remove_prefix(end + 1);
  }
  return numbers;
}

}  // namespace

std::string dateText(Moment moment) {
  const std::chrono::year_month_day date(dayOf(moment));
  return fmt::format(FMT_COMPILE("{:04}-{:02}-{:02}"), static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

std::string timeText(Moment moment) {
  // dayOf rounds down, so the difference is not negative even for moments before 1970.
  const std::chrono::hh_mm_ss time(moment - dayOf(moment));
  return fmt::format(FMT_COMPILE("{:02}:{:02}:{:02}"), time.hours().count(), time.minutes().count(),
                     time.seconds().count());
}

std::string dateTimeText(Moment moment) { return dateText(moment) + ' ' + timeText(moment); }

std::optional<Day> parseDay(std::string_view text) {
  // One separator is chosen for the whole text, so 2009/3-5 is refused.
  const auto numbers = parseThree(text, text.find('/') == std::string_view::npos ? '-' : '/', {9999, 12, 31});
  if (!numbers) return std::nullopt;
  const auto date = std::chrono::year((*numbers)[0]) / (*numbers)[1] / (*numbers)[2];
  // The limits let 2009-02-30 and a month or day of 0 through; this is where they are refused.
  if (!date.ok()) return std::nullopt;
  return Day(date);
}

std::optional<Moment> parseMoment(std::string_view text) {
  const auto blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  return parseMoment(text.substr(0, blank), text.substr(blank + 1));
}

std::optional<Moment> parseMoment(std::string_view date, std::string_view time) {
  const auto day = parseDay(date);
  const auto numbers = parseThree(time, ':', {23, 59, 59});
  if (!day || !numbers) return std::nullopt;
  using namespace std::chrono;
  return *day + hours((*numbers)[0]) + minutes((*numbers)[1]) + seconds((*numbers)[2]);
}

}  // namespace vardello
