/*
 * Turns values into text that can stand in an address, a script's string or markup. Url and
 * ScriptString read whole characters, because their escapes depend on what GBK holds, while Text
 * replaces single chars by entities. The appendEncoded overloads come last: they format values
 * that are already encoded into a string or the response, and escape nothing themselves.
 */
#include "runtime/html.h"

#include <algorithm>

#include "platform/gbk.h"
#include "platform/text.h"

namespace vardello {
namespace {

// The bound comes before the cast, which would otherwise cut U+0126 down to 0x26 and take it for
// "&".
bool isAmong(char32_t character, std::string_view ascii) {
  return character < 0x80 && ascii.find(static_cast<char>(character)) != std::string_view::npos;
}

bool isAlphanumeric(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A character beyond U+FFFF becomes two escapes, one for each half of its surrogate pair: U+1F600
// with the prefix "%u" gives "%uD83D%uDE00".
void appendUnits(std::string& out, std::string_view prefix, char32_t character) {
  for (const char16_t unit : utf16Units(character)) {
    out += fmt::format("{}{:04X}", prefix, static_cast<int>(unit));
  }
}

void appendEscaped(std::string& out, std::string_view text, std::string_view plainMarks) {
  while (!text.empty()) {
    const char32_t character = takeCharacter(text);
    if (isAlphanumeric(character) || isAmong(character, plainMarks)) {
      out += static_cast<char>(character);
    } else if (const auto code = gbk::code(character)) {
      std::string bytes;
      gbk::appendCode(bytes, *code);
      constexpr std::string_view kDigits = "0123456789ABCDEF";
      // Two digits for each byte of the code, so 中, which is D6D0 in GBK, becomes "%D6%D0".
      for (const unsigned char byte : bytes) out += {'%', kDigits[byte >> 4], kDigits[byte & 0xF]};
    } else {
      appendUnits(out, "%u", character);
    }
  }
}

constexpr std::string_view entityOf(char character) {
  switch (character) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return {};
  }
}

}  // namespace

Url::Url(std::string_view path) { appendEscaped(text_, path, "-._~/"); }

Url Url::with(std::string_view name, std::string_view value) const {
  Url longer = *this;
  longer.add(name, value);
  return longer;
}

Url Url::with(const Keys& keys) const {
  Url longer = *this;
  for (const auto& [name, value] : keys) longer.add(name, value);
  return longer;
}

void Url::add(std::string_view name, std::string_view value) {
  // The constructor escapes a "?" in the path, so the first value finds none and later ones do:
  // "a.asp" becomes "a.asp?id=5", then "a.asp?id=5&page=2". The name is appended as it is and must
  // need no escaping.
  text_ += text_.find('?') == std::string::npos ? '?' : '&';
  text_ += name;
  text_ += '=';
  appendEscaped(text_, value, "-._~");
}

ScriptString::ScriptString(std::string_view text) {
  while (!text.empty()) {
    const char32_t character = takeCharacter(text);
    // Has to precede the test for control characters, which would also take the line break.
    if (character == '\n') {
      escaped_ += "\\n";
    } else if (character < ' ' || isAmong(character, "\\'\"<>&") || !gbk::code(character)) {
      // What GBK lacks would be sent as a numeric reference, which a script element does not decode.
      appendUnits(escaped_, "\\u", character);
    } else {
      appendCharacter(escaped_, character);
    }
  }
}

markup::Text::Text(std::string_view text) : given_(text) {
  // Leaves `replaced_` empty when nothing needs an entity, which is how the conversion operator
  // knows to return the given view. That text must therefore outlive this object.
  if (std::ranges::all_of(text, [](char character) { return entityOf(character).empty(); })) return;
  for (const char character : text) {
    const auto entity = entityOf(character);
    if (entity.empty()) {
      replaced_ += character;
    } else {
      replaced_ += entity;
    }
  }
}

// Defined here because Html is still an incomplete type where the header declares this.
std::string_view markup::encoded(const Html& html) { return html.text(); }

namespace {

template <class Out>
void appendFormatted(Out& out, fmt::string_view pattern, fmt::format_args values) {
  if (pattern.size() > 0 && pattern[0] == '\n') pattern.remove_prefix(1);
  fmt::basic_memory_buffer<char, 2048> buffer;
  fmt::vformat_to(fmt::appender(buffer), pattern, values);
  out.append(std::string_view(buffer.data(), buffer.size()));
}

}  // namespace

void markup::appendEncoded(std::string& out, fmt::string_view pattern, fmt::format_args values) {
  appendFormatted(out, pattern, values);
}

void markup::appendEncoded(Response& out, fmt::string_view pattern, fmt::format_args values) {
  appendFormatted(out, pattern, values);
}

}  // namespace vardello
