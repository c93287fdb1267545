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
void appendCode(std::string& bytes, std::uint16_t code);

// The bytes as UTF-8. A NUL, and a byte that begins no character, becomes U+FFFD; the byte after it is read
// afresh, so a stray lead byte cannot swallow a quote.
std::string decode(std::string_view bytes);

}  // namespace vardello::gbk
