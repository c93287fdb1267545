/*
 * Trims, compares, splits and parses UTF-8 text, and cuts or builds it by characters. Work on
 * bytes is enough for case, blanks and digits, since no byte of a longer character is ASCII; the
 * routines that count characters rely on `takeCharacter` or on the continuation bits.
 */
#include "platform/text.h"

#include <algorithm>
#include <charconv>

namespace vardello {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string trim(std::string_view text) {
  text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
  return trimEnd(text);
}

std::string trimEnd(std::string_view text) {
  // When nothing but spaces is left, npos + 1 wraps to 0 and the result is empty.
  return std::string(text.substr(0, text.find_last_not_of(' ') + 1));
}

std::string lowerCase(std::string_view text) {
  std::string result(text);
  std::ranges::transform(result, result.begin(), lower);
  return result;
}

std::string upperCase(std::string_view text) {
  std::string result(text);
  std::ranges::transform(result, result.begin(), upper);
  return result;
}

bool equalIgnoringCase(std::string_view left, std::string_view right) {
  return std::ranges::equal(left, right, {}, lower, lower);
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  // The separator must not be empty, or it would be found at 0 for ever.
  for (auto end = text.find(separator); end != std::string_view::npos; end = text.find(separator)) {
    pieces.push_back(text.substr(0, end));
    text.remove_prefix(end + separator.size());
  }
  pieces.push_back(text);
  return pieces;
}

bool isDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::int64_t> parseInteger(std::string_view text, int base) {
  std::int64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto parsed = std::from_chars(text.data(), end, value, base);
  // The second test rejects "12x", where parsing stops early; the first rejects an empty text and
  // a value beyond 64 bits.
  if (parsed.ec != std::errc() || parsed.ptr != end) return std::nullopt;
  return value;
}

void appendCharacter(std::string& text, char32_t character) {
  constexpr char32_t kLeadBits[] = {0x00, 0xC0, 0xE0, 0xF0};
  int following = character < 0x80 ? 0 : character < 0x800 ? 1 : character < 0x10000 ? 2 : 3;
  // U+20AC has two following bytes: 0xE0 | 0x2 gives 0xE2, then come 0x82 and 0xAC.
  text += static_cast<char>(kLeadBits[following] | character >> (6 * following));
  while (following-- > 0) text += static_cast<char>(0x80 | (character >> (6 * following) & 0x3F));
}

std::string_view firstCharacters(std::string_view text, std::size_t count) {
  std::string_view rest = text;
  for (; count > 0 && !rest.empty(); --count) takeCharacter(rest);
  return text.substr(0, text.size() - rest.size());
}

std::string_view lastCharacters(std::string_view text, std::size_t count) {
  std::size_t start = text.size();
  while (start > 0 && count > 0) {
    // Going backwards, a character is complete only at its lead byte, so that is where the count
    // drops.
    if (!isContinuation(text[--start])) --count;
  }
  return text.substr(start);
}

std::u16string utf16Units(char32_t character) {
  if (character < 0x10000) return {static_cast<char16_t>(character)};
  character -= 0x10000;
  // U+20BB7 less 0x10000 is 0x10BB7: its upper bits, 0x42, give 0xD842 and its lower ten, 0x3B7,
  // give 0xDFB7.
  return {static_cast<char16_t>(0xD800 + (character >> 10)),
          static_cast<char16_t>(0xDC00 + (character & 0x3FF))};
}

}  // namespace vardello
