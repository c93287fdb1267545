#pragma once

#include <algorithm>
#include <string_view>

#include "platform/text.h"

// HTML, CSS and addresses define their syntax in ASCII, whatever the locale of the process.
namespace vardello::bodyfilter {

constexpr bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f'; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Whether `text` is one of the `names`, in any case.
template <typename Names>
bool isOneOf(std::string_view text, const Names& names) {
  return std::ranges::any_of(names, [text](std::string_view name) { return equalIgnoringCase(text, name); });
}

}  // namespace vardello::bodyfilter
