/*
 * Turns the escaped GBK of a request into UTF-8, and a finished page back into GBK. Paths and form
 * fields share one route: `unescape` gathers raw bytes from the escapes, and `decodeFormText`
 * turns each run of them into text and then resolves numeric references. No state is kept between
 * calls.
 */
#include "host/charset.h"

#include <algorithm>
#include <utility>

#include "platform/gbk.h"
#include "platform/text.h"

namespace vardello {
namespace {

bool isCharacter(std::int64_t number) {
  return number > 0 && number <= 0x10FFFF && (number < 0xD800 || number > 0xDFFF);
}

// Removes `prefix` and `digits` hexadecimal digits from the front of the text, if they stand there.
std::optional<char32_t> takeEscape(std::string_view& text, std::string_view prefix, std::size_t digits) {
  if (!text.starts_with(prefix) || text.size() < prefix.size() + digits) return std::nullopt;
  const auto number = text.substr(prefix.size(), digits);
  const auto value = parseInteger(number, 16);
  // The text is cut only once every check has passed, so after a failure the caller can try
  // another form of escape at the same place.
  if (!value || number.starts_with('-')) return std::nullopt;
  text.remove_prefix(prefix.size() + digits);
  return static_cast<char32_t>(*value);
}

// The character of the `%uXXXX` escape, or the pair of them, at the front of the text.
std::optional<char32_t> takeUnicodeEscape(std::string_view& text) {
  const auto first = takeEscape(text, "%u", 4);
  if (!first) return std::nullopt;
  // A character above U+FFFF comes as two halves: %uD83D%uDE00 gives 0x10000 + (0x3D << 10) +
  // 0x200 = U+1F600. The second is read from a copy, so an escape that does not complete the pair
  // is left for the next round.
  if (*first >= 0xD800 && *first < 0xDC00) {
    std::string_view rest = text;
    if (const auto second = takeEscape(rest, "%u", 4); second && *second >= 0xDC00 && *second <= 0xDFFF) {
      text = rest;
      return 0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00);
    }
  }
  return isCharacter(*first) ? *first : kReplacementCharacter;
}

std::string unescape(std::string_view escaped, char plus) {
  std::string text;
  std::string bytes;  // the GBK since the last `%u` escape
  while (!escaped.empty()) {
    if (const auto byte = takeEscape(escaped, "%", 2)) {
      bytes += static_cast<char>(*byte);
    } else if (const auto character = takeUnicodeEscape(escaped)) {
      // The two bytes of a GBK character may come as separate escapes, so bytes are decoded in
      // whole runs. The run goes out before the character to keep the order.
      text += decodeFormText(std::exchange(bytes, {}));
      appendCharacter(text, *character);
    } else {
      bytes += escaped.front() == '+' ? plus : escaped.front();
      escaped.remove_prefix(1);
    }
  }
  return text + decodeFormText(bytes);
}

// Neither CR nor LF is ever the second byte of a GBK character.
std::string withCarriageReturns(std::string_view bytes) {
  std::string result;
  result.reserve(bytes.size() + bytes.size() / 16);
  std::size_t copied = 0;
  for (auto end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n', end + 1)) {
    result += bytes.substr(copied, end - copied);
    // A line that ends in CR LF already gets no second CR. The LF itself is copied with the next
    // piece.
    if (!result.ends_with('\r')) result += '\r';
    copied = end;
  }
  result += bytes.substr(copied);
  return result;
}

}  // namespace

std::string decodeFormText(std::string_view bytes) {
  constexpr std::size_t kLongestReference = sizeof "&#1114111;" - 1;
  const std::string decoded = gbk::decode(bytes);
  std::string_view rest = decoded;
  std::string text;
  for (auto start = rest.find("&#"); start != std::string_view::npos; start = rest.find("&#")) {
    text += rest.substr(0, start);
    rest.remove_prefix(start);
    const auto end = rest.substr(0, kLongestReference).find(';');
    const auto number = end == std::string_view::npos ? 0 : parseInteger(rest.substr(2, end - 2)).value_or(0);
    if (isCharacter(number) && !gbk::code(static_cast<char32_t>(number))) {
      appendCharacter(text, static_cast<char32_t>(number));
      rest.remove_prefix(end + 1);
    } else {
      text += "&#";
      // Passing over just these two characters lets a reference that follows at once still be
      // found, as in "&#&#134071;".
      rest.remove_prefix(2);
    }
  }
  return text.append(rest);
}

std::string decodePath(std::string_view escaped) { return unescape(escaped, '+'); }

bool decodeFields(std::string_view encoded, Fields& fields) {
  // Checked before anything is added, so a refusal leaves `fields` as it was: 9,999 separators
  // pass, 10,000 do not.
  if (static_cast<std::size_t>(std::ranges::count(encoded, '&')) >= kMostFields) return false;
  for (const auto field : split(encoded, "&")) {
    if (field.empty()) continue;
    const auto equals = field.find('=');
    // Only the first equals sign divides, so "a=b=c" is `a` with the value "b=c". Unescaping comes
    // after the splitting, which keeps an escaped & or = inside its value.
    const auto value = equals == std::string_view::npos ? "" : field.substr(equals + 1);
    fields.add(unescape(field.substr(0, equals), ' '), unescape(value, ' '));
  }
  return true;
}

std::string encodePage(std::string_view markup) { return withCarriageReturns(gbk::encodeMarkup(markup)); }

}  // namespace vardello
