#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// HTML, CSS and addresses define their syntax in ASCII, whatever the locale of the process.
namespace vardello::bodyfilter {

constexpr bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f'; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char toLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr bool isLetter(char c) { return toLower(c) >= 'a' && toLower(c) <= 'z'; }

inline std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = toLower(c);
  return lower;
}

inline bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
  return std::ranges::equal(text, lower, {}, toLower);
}

constexpr std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Whether `text` is one of the lower-case `names`, in any case.
template <typename Names>
bool isOneOf(std::string_view text, const Names& names) {
  return std::ranges::any_of(names, [text](std::string_view name) { return equalsIgnoringCase(text, name); });
}

}  // namespace vardello::bodyfilter
