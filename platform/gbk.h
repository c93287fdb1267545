// GBK, the character set in which browsers read pages labelled gb2312 and send their forms.
//
// iconv is asked once about every code and its answers are kept in two tables, so that all threads convert
// at once without a converter of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vardello::gbk {

// The character's byte, or lead byte * 256 + trail byte; nothing when GBK lacks the character.
std::optional<std::uint16_t> code(char32_t character);

// Appends the one or two bytes of a code.
inline void appendCode(std::string& bytes, std::uint16_t code) {
  if (code > 0xFF) bytes += static_cast<char>(code >> 8);
  bytes += static_cast<char>(code);
}

// The UTF-8 text in GBK, with a numeric reference such as "&#134071;" for each character that GBK lacks.
std::string encodeMarkup(std::string_view text);

// The bytes as UTF-8. A NUL, and a byte that begins no character, becomes U+FFFD; the byte after it is read
// afresh, so a stray lead byte cannot swallow a quote.
std::string decode(std::string_view bytes);

}  // namespace vardello::gbk
