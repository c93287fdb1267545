/*
 * Reads numbers out of request text, and refuses a text that is a number only in part.
 */
#include "runtime/numbers.h"

#include <charconv>
#include <cmath>

#include "platform/text.h"

namespace vardello {

std::int64_t wholeNumber(std::string_view text, SourceLine at) {
  const auto number = parseInteger(trim(text));
  if (!number) throw badValue(at);
  return *number;
}

std::optional<double> decimalNumber(std::string_view text) {
  const std::string digits = trim(text);
  const char* const end = digits.data() + digits.size();
  double value = 0;
  const auto parsed = std::from_chars(digits.data(), end, value);
  // The end must be reached, or "12abc" would pass as 12. from_chars also reads "inf" and "nan",
  // which the last test refuses.
  if (parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::int64_t> roundedNumber(std::string_view text, int bits) {
  const auto value = decimalNumber(text);
  if (!value) return std::nullopt;
  const double rounded = std::nearbyint(*value);
  // Checked after rounding and before the cast, which is undefined out of range. For 16 bits
  // 32767.4 passes as 32767, while 32767.5 rounds to 32768 and is refused.
  const double limit = std::ldexp(1, bits - 1);
  if (rounded < -limit || rounded >= limit) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

}  // namespace vardello
