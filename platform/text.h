// Helpers for UTF-8 text. "Case" is the case of Latin letters only, as in the database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardello {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Only U+0020 is removed: other blanks belong to the text, and to a password's digest.
std::string trim(std::string_view text);
std::string trimEnd(std::string_view text);

std::string lowerCase(std::string_view text);
std::string upperCase(std::string_view text);
bool equalIgnoringCase(std::string_view left, std::string_view right);

// The pieces between the separators, empty ones included. They point into `text`.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);

// Whether the text is one or more digits and nothing else.
bool isDigits(std::string_view text);

// The value of a text that is wholly a number in the given base, with or without a minus sign.
std::optional<std::int64_t> parseInteger(std::string_view text, int base = 10);

// Whether the byte is a later one of its character.
constexpr bool isContinuation(char byte) { return (byte & 0xC0) == 0x80; }

// Removes the first character from a text that is not empty, and returns it. A byte that does not begin a
// valid sequence is removed alone and reads as U+FFFD. Inline, since every page passes through it.
inline char32_t takeCharacter(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  text.remove_prefix(1);
  if (lead < 0x80) return lead;

  const std::size_t following = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  if (lead < 0xC2 || lead > 0xF4 || text.size() < following) return kReplacementCharacter;
  char32_t character = lead & (0x3FU >> following);
  for (std::size_t i = 0; i < following; ++i) {
    if (!isContinuation(text[i])) return kReplacementCharacter;
    character = character << 6 | (text[i] & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  const bool isSurrogate = character >= 0xD800 && character <= 0xDFFF;
  if (character < kSmallest[following] || character > 0x10FFFF || isSurrogate) return kReplacementCharacter;
  text.remove_prefix(following);
  return character;
}

void appendCharacter(std::string& text, char32_t character);

std::string_view firstCharacters(std::string_view text, std::size_t count);
std::string_view lastCharacters(std::string_view text, std::size_t count);

// The one or two UTF-16 units of a character, which script escapes and `%u` escapes are made of.
std::u16string utf16Units(char32_t character);

}  // namespace vardello
