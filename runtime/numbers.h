// Numbers as requests send them. Blanks around a number do not count.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/failure.h"

namespace vardello {

// Fails unless the text is a whole number.
std::int64_t wholeNumber(std::string_view text, SourceLine at = {});

// Nothing when the text is no number.
std::optional<double> decimalNumber(std::string_view text);

// A decimal number rounded to the nearest whole one, a half to the even one. Nothing when the text is no
// number, or the result does not fit a signed integer of so many bits.
std::optional<std::int64_t> roundedNumber(std::string_view text, int bits);

// The failure of a value that is not what it has to be.
inline Failure badValue(SourceLine at = {}) { return {Failure::kBadValue, "参数的值无效", at}; }

}  // namespace vardello
