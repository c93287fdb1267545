#include "runtime/body/reducer.h"

#include <charconv>
#include <cstdint>
#include <utility>

#include "runtime/body/ascii.h"
#include "runtime/body/rules.h"
#include "runtime/body/scanner.h"

namespace vardello::bodyfilter {
namespace {

constexpr std::size_t kMaxOpenElements = 1000;
constexpr std::size_t kMaxTags = 500'000;
constexpr std::size_t kMaxMarkupBytes = 16 << 20;
// Gumbo walks the open elements for every character, and more slowly for every tag. A step is one open
// element seen for one byte of text.
constexpr std::uint64_t kMaxSteps = 500'000'000;
constexpr std::uint64_t kStepsPerTag = 25;
// A new <b> or <font> is compared with each open one, every attribute against every other.
constexpr std::uint64_t kStepsPerAttributePair = 5;

// Appends the numeric character reference that starts `text`, and returns its length; 0 if there is none.
// Gumbo lets a large number overflow, and then gives bytes that are not UTF-8.
std::size_t appendNumericReference(std::string& markup, std::string_view text) {
  if (text.size() < 3 || text[1] != '#') return 0;
  const bool isHex = text[2] == 'x' || text[2] == 'X';
  const char* const textEnd = text.data() + text.size();
  std::uint32_t number = 0;  // stays 0 on overflow, which is read as U+FFFD too
  const auto [end, error] = std::from_chars(text.data() + (isHex ? 3 : 2), textEnd, number, isHex ? 16 : 10);
  if (error == std::errc::invalid_argument) return 0;

  markup.append("&#").append(std::to_string(number <= 0x10FFFF ? number : 0)).append(";");
  return end - text.data() + (end != textEnd && *end == ';' ? 1 : 0);
}

// Appends text or an attribute's value so that it cannot reach `delimiter`, the character that would end
// it. Character references are left for Gumbo to decode.
void appendSource(std::string& markup, std::string_view text, char delimiter) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == delimiter) {
      markup += c == '<' ? "&lt;" : "&quot;";
    } else if (c == '&' && (at + 1 == text.size() || !isLetter(text[at + 1]))) {
      const std::size_t length = appendNumericReference(markup, text.substr(at));
      if (length == 0) {
        markup += "&amp;";
      } else {
        at += length - 1;
      }
    } else if (static_cast<unsigned char>(c) >= ' ' || isSpace(c)) {  // Gumbo would show controls as U+FFFD
      markup += c;
    }
  }
}

// For elements whose end tag may be left out, from the innermost: such an element ends at the next start
// tag of its own or a higher rank. All others have rank 0.
int optionalEndRank(GumboTag tag) {
  switch (kindOf(tag)) {
    case Kind::Paragraph: return 1;
    case Kind::ListItem: return 2;
    case Kind::Cell: return 3;
    case Kind::Row: return 4;
    case Kind::RowGroup: return isVoid(tag) ? 0 : 5;  // a <col> belongs inside its <colgroup>
    default: return 0;
  }
}

// Whether the start tag of `next` ends the innermost open element.
bool endsAt(GumboTag open, GumboTag next) {
  const Kind nextKind = kindOf(next);
  if (open == GUMBO_TAG_P && (nextKind == Kind::Block || nextKind == Kind::Heading)) return true;
  return optionalEndRank(open) != 0 && optionalEndRank(open) <= optionalEndRank(next);
}

// Whether the end tag of `outer` also ends an `inner` element that is still open.
bool endsWith(GumboTag inner, GumboTag outer) {
  const Kind innerKind = kindOf(inner);
  const Kind outerKind = kindOf(outer);
  if (isTablePart(outerKind)) return innerKind != Kind::Table;
  return outerKind != Kind::Inline && (innerKind == Kind::Paragraph || innerKind == Kind::ListItem);
}

// Spells out tokens and counts their cost. An element counts as open until its end tag has been written in
// properly nested order, so badly nested markup can only be overestimated.
class Reducer {
 public:
  Reducer() { body_.markup = "<body>"; }

  void add(const Token& token) {
    if (token.type == Token::Type::Text) {
      steps_ += open_.size() * token.text.size();
      appendSource(body_.markup, token.text, '<');
    } else if (kindOf(token.tag) != Kind::Forbidden) {
      ++tags_;
      const std::size_t attributePairs = token.attributes.size() * token.attributes.size();
      steps_ += open_.size() * (kStepsPerTag + kStepsPerAttributePair * attributePairs);
      token.type == Token::Type::StartTag ? start(token) : end(token.tag);
    }
  }

  bool withinBounds() const {
    return open_.size() <= kMaxOpenElements && tags_ <= kMaxTags && steps_ <= kMaxSteps &&
           body_.markup.size() <= kMaxMarkupBytes;
  }

  ReducedBody finish() { return std::move(body_); }

 private:
  void start(const Token& token) {
    while (!open_.empty() && endsAt(open_.back(), token.tag)) closeInnermost();
    if (!isVoid(token.tag)) open_.push_back(token.tag);

    body_.markup.append("<").append(gumbo_normalized_tagname(token.tag));
    for (const Attribute& attribute : token.attributes) writeAttribute(attribute);
    body_.markup += '>';
  }

  void end(GumboTag tag) {
    std::size_t depth = open_.size();
    while (depth > 0 && open_[depth - 1] != tag && endsWith(open_[depth - 1], tag)) --depth;
    if (depth > 0 && open_[depth - 1] == tag) {
      while (open_.size() >= depth) closeInnermost();
    } else {
      writeEndTag(tag);  // badly nested: what it ends is for Gumbo to say
    }
  }

  void closeInnermost() {
    writeEndTag(open_.back());
    open_.pop_back();
  }

  void writeEndTag(GumboTag tag) {
    body_.markup.append("</").append(gumbo_normalized_tagname(tag)).append(">");
  }

  void writeAttribute(const Attribute& attribute) {
    std::string& markup = body_.markup;
    if (attribute.name == "src" && isEmbeddedPicture(attribute.value)) {
      markup.append(" ").append(kPictureAttribute).append("=").append(std::to_string(body_.pictures.size()));
      body_.pictures.push_back(attribute.value);
      return;
    }
    markup.append(" ").append(attribute.name).append("=\"");
    appendSource(markup, attribute.value, '"');
    markup += '"';
  }

  ReducedBody body_;
  std::vector<GumboTag> open_;
  std::size_t tags_ = 0;
  std::uint64_t steps_ = 0;
};

}  // namespace

std::optional<ReducedBody> reduce(std::string_view storedHtml) {
  Scanner scanner(storedHtml);
  Reducer reducer;
  while (const auto token = scanner.next()) {
    reducer.add(*token);
    if (!reducer.withinBounds()) return std::nullopt;
  }
  return reducer.finish();
}

std::string reduceToText(std::string_view storedHtml) {
  std::string markup = R"(<div style="white-space:pre-line">)";
  char separator = 0;  // owed before the next text
  bool hasText = false;
  Scanner scanner(storedHtml);
  while (const auto token = scanner.next()) {
    const Kind kind = kindOf(token->tag);
    if (token->type == Token::Type::Text) {
      if (separator != 0 && trimmed(token->text).empty()) continue;
      if (separator != 0 && hasText) markup += separator;
      appendSource(markup, token->text, '<');
      separator = 0;
      hasText = true;
    } else if (kind == Kind::Cell) {
      if (separator == 0) separator = ' ';
    } else if (token->tag == GUMBO_TAG_BR || (kind != Kind::Inline && kind != Kind::Forbidden)) {
      separator = '\n';
    }
  }
  markup += "</div>";
  return markup;
}

}  // namespace vardello::bodyfilter
