// How lists write dates and long texts.
#pragma once

#include <optional>
#include <string>

#include "platform/calendar.h"
#include "runtime/html.h"

namespace vardello {

// The moment in one of the styles 1 to 13; in any other, in its default text. No moment gives nothing.
Html FormatDate(std::optional<Moment> DateAndTime, int para);

inline std::string defaultText(std::optional<Moment> moment) { return moment ? dateTimeText(*moment) : ""; }

// The text, or its first `cutLength` characters and "..." when it has more.
std::string title(std::string_view text, std::size_t cutLength);

}  // namespace vardello
