#include "runtime/body/style.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "runtime/body/ascii.h"

namespace vardello::bodyfilter {
namespace {

constexpr std::string_view kColourFunctions[] = {"rgb", "rgba", "hsl", "hsla", "oklch"};

bool isAllowedProperty(std::string_view name) {
  // A family is a shorthand together with its parts: "border" covers "border-top-width".
  static const std::unordered_set<std::string_view> families = {"background", "border", "font", "margin",
                                                                "padding"};
  static const std::unordered_set<std::string_view> properties = {
      // Text
      "color", "direction", "letter-spacing", "line-break", "line-height", "overflow-wrap", "tab-size",
      "text-align", "text-align-last", "text-autospace", "text-decoration", "text-decoration-color",
      "text-decoration-line", "text-decoration-style", "text-decoration-thickness", "text-emphasis",
      "text-emphasis-position", "text-indent", "text-justify", "text-orientation", "text-transform",
      "text-underline-position", "text-wrap", "text-wrap-mode", "vertical-align", "white-space",
      "white-space-collapse", "word-break", "word-spacing", "word-wrap", "writing-mode",
      // Boxes
      "box-sizing", "clear", "display", "float", "height", "max-height", "max-width", "min-height",
      "min-width", "overflow", "visibility", "width",
      // Lists and tables
      "caption-side", "empty-cells", "list-style", "list-style-position", "list-style-type", "ruby-align",
      "table-layout",
      // Printing
      "break-after", "break-before", "break-inside", "orphans", "page-break-after", "page-break-before",
      "page-break-inside", "widows"};

  // A border picture can be painted outside its box.
  if (name.starts_with("border-image")) return false;
  return (properties.contains(name) || families.contains(name.substr(0, name.find('-')))) &&
         std::ranges::all_of(name, [](char c) { return isLetter(c) || c == '-'; });
}

bool isQuote(char c) { return c == '"' || c == '\''; }

// Part of a keyword, a number, a colour or a font's name.
bool isWordCharacter(char c) {
  return isLetter(c) || isDigit(c) || static_cast<unsigned char>(c) >= 0x80 || c == '-' || c == '.' ||
         c == '#' || c == '%' || c == '_' || c == '+';
}

// Takes the text up to the next ";" that is outside quotes and brackets off the front of `rest`.
std::string_view takeDeclaration(std::string_view& rest) {
  char closer = 0;
  std::size_t end = 0;
  for (; end < rest.size() && (closer != 0 || rest[end] != ';'); ++end) {
    const char c = rest[end];
    if (closer != 0) {
      if (c == closer) closer = 0;
    } else if (isQuote(c)) {
      closer = c;
    } else if (c == '(') {
      closer = ')';
    }
  }
  const std::string_view declaration = rest.substr(0, end);
  rest.remove_prefix(std::min(end + 1, rest.size()));
  return declaration;
}

// The length of the word, string, colour function or separator that starts `value`; 0 for anything else.
// There are no escapes and no comments in this grammar, so a browser splits the value as we do.
std::size_t tokenLength(std::string_view value) {
  const char first = value.front();
  if (isSpace(first) || first == ',' || first == '/' || first == '!') return 1;
  if (isQuote(first)) {
    const std::size_t end = value.find_first_of(first == '"' ? "\"\\\n\r\f" : "'\\\n\r\f", 1);
    return end != std::string_view::npos && value[end] == first ? end + 1 : 0;
  }

  std::size_t end = 0;
  while (end < value.size() && isWordCharacter(value[end])) ++end;
  if (end == value.size() || value[end] != '(') return end;

  if (!isOneOf(value.substr(0, end), kColourFunctions)) return 0;
  end = value.find_first_not_of("0123456789.,%/ deg", end + 1);
  return end != std::string_view::npos && value[end] == ')' ? end + 1 : 0;
}

std::optional<std::string> allowedPropertyValue(std::string_view property, std::string_view value) {
  const bool isMargin = property.starts_with("margin");
  std::string kept;
  while (!value.empty()) {
    const std::string_view token = value.substr(0, tokenLength(value));
    if (token.empty()) return std::nullopt;
    // Anywhere in the word, since a browser reads "0-9em" as two lengths.
    kept += isMargin && token.find('-') != std::string_view::npos ? "0" : token;
    value.remove_prefix(token.size());
  }
  return kept;
}

}  // namespace

std::string filterStyle(std::string_view declarations) {
  std::string style;
  while (!declarations.empty()) {
    const std::string_view declaration = takeDeclaration(declarations);
    const std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos) continue;

    const std::string property = lowerCase(trimmed(declaration.substr(0, colon)));
    if (!isAllowedProperty(property)) continue;
    const auto value = allowedPropertyValue(property, trimmed(declaration.substr(colon + 1)));
    if (!value || value->empty()) continue;

    if (!style.empty()) style += ';';
    style.append(property).append(":").append(*value);
  }
  return style;
}

}  // namespace vardello::bodyfilter
