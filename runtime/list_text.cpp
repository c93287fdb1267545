/*
 * Formats dates by cutting fixed positions out of the text that dateTimeText returns, and shortens
 * long titles.
 */
#include "runtime/list_text.h"

#include "platform/text.h"

namespace vardello {

Html FormatDate(std::optional<Moment> DateAndTime, int para) {
  if (!DateAndTime) return {};
  const std::string text = dateTimeText(*DateAndTime);
  // The parts are views into `text` and hold only while it lives; html copies them into its result
  // before the function returns.
  const auto part = [&](std::size_t start, std::size_t length) {
    return std::string_view(text).substr(start, length);
  };
  // The positions need a text of fixed width, such as "2024-03-05 14:07:09": there `month` is
  // "03", `toTheMinute` "14:07" and style 11 gives "24-03-05 14:07".
  const auto year = part(0, 4);
  const auto shortYear = part(2, 2);
  const auto month = part(5, 2);
  const auto day = part(8, 2);
  const auto toTheMinute = part(11, 5);
  const auto toTheSecond = part(11, 8);

  switch (para) {
    case 1: return html("{}-{}-{}&nbsp;&nbsp;{}", year, month, day, toTheSecond);
    case 2: return html("{}-{}-{}", year, month, day);
    case 3: return html("{}/{}/{}", year, month, day);
    case 4: return html("{}年{}月{}日", year, month, day);
    case 5: return html("{}-{} {}", month, day, toTheMinute);
    case 6: return html("{}/{}", month, day);
    case 7: return html("{}月{}日", month, day);
    case 8: return html("{}年{}月", year, month);
    case 9: return html("{}-{}", year, month);
    case 10: return html("{}/{}", year, month);
    case 11: return html("{}-{}-{} {}", shortYear, month, day, toTheMinute);
    case 12: return html("{}-{}-{}", shortYear, month, day);
    case 13: return html("{}-{}", month, day);
    default: return html("{}", text);
  }
}

std::string title(std::string_view text, std::size_t cutLength) {
  std::string shown(firstCharacters(text, cutLength));
  // A smaller size in bytes means that characters were cut off. The dots come on top of
  // `cutLength`: "abcdef" cut to 3 gives "abc...", six characters.
  if (shown.size() < text.size()) shown += "...";
  return shown;
}

}  // namespace vardello
