// Dates and times in the server's local time, and their default text: the ISO form in which the database
// stores them and pages show them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vardello {

using Day = std::chrono::local_days;
using Moment = std::chrono::local_seconds;

inline Day dayOf(Moment moment) { return std::chrono::floor<std::chrono::days>(moment); }

std::string dateText(Moment moment);      // 2009-03-05
std::string timeText(Moment moment);      // 08:07:06
std::string dateTimeText(Moment moment);  // 2009-03-05 08:07:06

// Year, month and day, separated by "-" or "/"; leading zeros may be left out.
std::optional<Day> parseDay(std::string_view text);

// The reverse of `dateTimeText`, whole or in its two halves.
std::optional<Moment> parseMoment(std::string_view text);
std::optional<Moment> parseMoment(std::string_view date, std::string_view time);

}  // namespace vardello
