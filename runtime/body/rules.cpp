/*
 * Decides what may stay in a body by lookup, so that an element or attribute on no list is
 * refused. Elements go through one table indexed by Gumbo's tag. Attributes go through one map,
 * whose rule names the check for the value and, for some, the only element that may carry it. The
 * scanner uses the name lookups to drop attributes early, and the writer asks for the values
 * later, when Gumbo has decoded their character references. Table and map are built on first use
 * and only read afterwards.
 */
#include "runtime/body/rules.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <unordered_map>

#include "runtime/body/ascii.h"
#include "runtime/body/style.h"

namespace vardello::bodyfilter {
namespace {

using KindTable = std::array<Kind, GUMBO_TAG_LAST + 1>;

// Nothing here switches a parser to another syntax (script, textarea, svg, select, template ...). That is
// what makes a browser read our output as we wrote it, and what keeps Gumbo away from its assertions.
KindTable makeKindTable() {
  // Zero-filling gives each slot Kind::Forbidden, because that is the first enumerator. Another
  // one in its place would allow every element not listed below.
  KindTable table{};
  const auto allow = [&table](Kind kind, std::initializer_list<const char*> names) {
    for (const char* name : names) table[gumbo_tag_enum(name)] = kind;
  };
  allow(Kind::Inline,
        {"a",  "abbr", "acronym", "b",    "bdi",    "bdo",    "big",  "br",   "cite", "code", "del", "dfn",
         "em", "font", "i",       "img",  "ins",    "kbd",    "mark", "nobr", "q",    "rp",   "rt",  "ruby",
         "s",  "samp", "small",   "span", "strike", "strong", "sub",  "sup",  "tt",   "u",    "var", "wbr"});
  allow(Kind::Block, {"address", "article", "aside", "blockquote", "center", "div", "dl", "figcaption",
                      "figure", "footer", "header", "hr", "nav", "ol", "pre", "section", "ul"});
  allow(Kind::Heading, {"h1", "h2", "h3", "h4", "h5", "h6"});
  allow(Kind::Paragraph, {"p"});
  allow(Kind::ListItem, {"li", "dt", "dd"});
  allow(Kind::Table, {"table"});
  allow(Kind::RowGroup, {"caption", "col", "colgroup", "tbody", "tfoot", "thead"});
  allow(Kind::Row, {"tr"});
  allow(Kind::Cell, {"td", "th"});
  // Gumbo maps a name it does not know to this one slot. A misspelled name above would therefore
  // allow all unknown elements if the slot were not reset last.
  table[GUMBO_TAG_UNKNOWN] = Kind::Forbidden;
  return table;
}

// Consulted by the scanner for Forbidden elements only, so a name has no effect here once the
// table above allows it.
constexpr std::string_view kHiddenContent[] = {"annotation", "iframe",   "noembed",  "noframes",
                                               "noscript",   "script",   "select",   "style",
                                               "svg",        "template", "textarea", "title"};
constexpr std::string_view kLinkSchemes[] = {"http", "https", "ftp", "mailto", "tel"};
constexpr std::string_view kPictureSchemes[] = {"http", "https"};
// Compared with everything before the comma, so an extra parameter such as ";charset=x" already
// fails.
constexpr std::string_view kEmbeddedPictureHeads[] = {
    "data:image/png;base64", "data:image/jpeg;base64", "data:image/jpg;base64", "data:image/gif;base64",
    "data:image/bmp;base64", "data:image/webp;base64", "data:image/avif;base64"};

enum class Value { Text, Style, Link, Picture, Target };

// An empty `onlyOn` means that any element may carry the attribute.
struct AttributeRule {
  Value value = Value::Text;
  std::optional<GumboTag> onlyOn;
};

// `class` is missing like `id` and `name`: it would borrow the page's own styles. Without `rel` and
// `referrerpolicy` every request that starts from a body says so in its referrer.
const AttributeRule* ruleFor(GumboTag tag, std::string_view name) {
  static const auto rules = [] {
    std::unordered_map<std::string_view, AttributeRule> all = {
        {"style", {Value::Style}},
        {"href", {Value::Link, GUMBO_TAG_A}},
        {"target", {Value::Target, GUMBO_TAG_A}},
        {"src", {Value::Picture, GUMBO_TAG_IMG}},
    };
    for (const char* plain :
         {"align", "alt",     "bgcolor", "border",   "bordercolor", "cellpadding", "cellspacing", "clear",
          "color", "colspan", "dir",     "face",     "frame",       "height",      "hidden",      "hspace",
          "lang",  "noshade", "nowrap",  "reversed", "rowspan",     "rules",       "size",        "span",
          "start", "title",   "type",    "valign",   "value",       "vspace",      "width"}) {
      all[plain] = {};
    }
    return all;
  }();
  const auto found = rules.find(name);
  // Without `onlyOn` the tag is compared with itself and matches. "href" on an <img> compares
  // GUMBO_TAG_A with GUMBO_TAG_IMG and gives null.
  return found != rules.end() && found->second.onlyOn.value_or(tag) == tag ? &found->second : nullptr;
}

// Whatever stands before a leading colon must be a listed scheme, letter for letter. So the tabs and
// control characters that browsers skip within a scheme need no rule of their own.
bool isRelativeOrUses(std::string_view address, std::span<const std::string_view> schemes) {
  // Only a colon before any "/", "?" or "#" ends a scheme: "a/b:c" stops at the slash and is
  // relative, while "x:y" needs "x" on the list. An empty address passes as relative.
  const std::size_t end = address.find_first_of(":/?#");
  return end == std::string_view::npos || address[end] != ':' || isOneOf(address.substr(0, end), schemes);
}

std::optional<std::string> keptIf(bool allowed, std::string_view value) {
  return allowed ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

// The index is not checked, so `tag` must be one of Gumbo's own values.
Kind kindOf(GumboTag tag) {
  static const KindTable table = makeKindTable();
  return table[tag];
}

// A void element newly allowed in the table belongs here too, or the writer would give it an end
// tag.
bool isVoid(GumboTag tag) {
  return tag == GUMBO_TAG_BR || tag == GUMBO_TAG_IMG || tag == GUMBO_TAG_HR || tag == GUMBO_TAG_COL ||
         tag == GUMBO_TAG_WBR;
}

bool hidesContent(std::string_view elementName) { return isOneOf(elementName, kHiddenContent); }

bool allowsAttribute(GumboTag tag, std::string_view name) { return ruleFor(tag, name) != nullptr; }

std::optional<std::string> allowedValue(GumboTag tag, std::string_view name, std::string_view value) {
  const AttributeRule* rule = ruleFor(tag, name);
  if (rule == nullptr) return std::nullopt;

  // Addresses are checked and returned without outer white space, so " tel:1" comes back as
  // "tel:1". The other kinds use the value as given.
  const std::string_view bare = trimmed(value);
  switch (rule->value) {
    case Value::Text: return std::string(value);
    case Value::Link: return keptIf(isRelativeOrUses(bare, kLinkSchemes), bare);
    case Value::Picture:
      return keptIf(isRelativeOrUses(bare, kPictureSchemes) || isEmbeddedPicture(bare), bare);
    case Value::Target: return keptIf(equalIgnoringCase(value, "_blank"), value);
    case Value::Style: {
      const std::string style = filterStyle(value);
      // A style with no declaration left drops the whole attribute instead of leaving an empty
      // one.
      return keptIf(!style.empty(), style);
    }
  }
  return std::nullopt;
}

bool isEmbeddedPicture(std::string_view address) {
  // A table, because this runs over megabytes.
  static constexpr auto kInBase64 = [] {
    std::array<bool, 256> table{};
    // "z" is the highest character accepted, so bytes from 0x80 up keep their false. Quotes, "&",
    // "<" and ">" are false as well, which is what lets the address be written without encoding.
    for (char c = 0; c <= 'z'; ++c) {
      table[c] = isLetter(c) || isDigit(c) || isSpace(c) || c == '+' || c == '/' || c == '=' || c == '%';
    }
    return table;
  }();
  const std::size_t comma = address.find(',');
  return comma != std::string_view::npos && isOneOf(address.substr(0, comma), kEmbeddedPictureHeads) &&
         std::ranges::all_of(address.substr(comma + 1), [](unsigned char c) { return kInBase64[c]; });
}

}  // namespace vardello::bodyfilter
