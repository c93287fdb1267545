#include "runtime/body/writer.h"

#include <utility>

#include "runtime/body/reducer.h"
#include "runtime/body/rules.h"

namespace vardello::bodyfilter {
namespace {

// Browsers stop nesting at 512 elements, the page's own included. This bounds our recursion too.
constexpr int kMaxDepth = 400;

// The written elements around a place, as far as they decide what may start there.
//
// Repairing bad markup can give a tree that no markup describes, such as <li><div><li>. Written out, the
// inner <li> would end the other two, and the spare </div> would then end a block of the page.
struct Surroundings {
  GumboTag parent = GUMBO_TAG_UNKNOWN;
  bool inParagraph = false;
  bool inListItem = false;
  bool inDefinition = false;
  bool inLink = false;
  bool inNoBreak = false;

  // Whether the start tag would end none of the surrounding elements.
  bool admit(GumboTag tag) const {
    const Kind kind = kindOf(tag);
    if (kind == Kind::Forbidden) return false;
    if (inParagraph && kind != Kind::Inline && !isTablePart(kind)) return false;
    switch (tag) {
      case GUMBO_TAG_A: return !inLink;
      case GUMBO_TAG_NOBR: return !inNoBreak;
      case GUMBO_TAG_LI: return !inListItem;
      case GUMBO_TAG_DD:
      case GUMBO_TAG_DT: return !inDefinition;
      case GUMBO_TAG_RP:
      case GUMBO_TAG_RT: return parent == GUMBO_TAG_RUBY;
      default: return kind != Kind::Heading || kindOf(parent) != Kind::Heading;
    }
  }

  Surroundings inside(GumboTag tag) const {
    const Kind kind = kindOf(tag);
    if (isTablePart(kind)) return {.parent = tag};

    // These are the elements through which a new list item looks for an earlier one to end.
    const bool seenThrough =
        kind == Kind::Inline || kind == Kind::Paragraph || tag == GUMBO_TAG_DIV || tag == GUMBO_TAG_ADDRESS;
    return {.parent = tag,
            .inParagraph = inParagraph || tag == GUMBO_TAG_P,
            .inListItem = (inListItem && seenThrough) || tag == GUMBO_TAG_LI,
            .inDefinition = (inDefinition && seenThrough) || tag == GUMBO_TAG_DD || tag == GUMBO_TAG_DT,
            .inLink = inLink || tag == GUMBO_TAG_A,
            .inNoBreak = inNoBreak || tag == GUMBO_TAG_NOBR};
  }
};

class Writer {
 public:
  Writer(std::span<const std::string_view> pictures, std::size_t sizeLimit)
      : pictures_(pictures), sizeLimit_(sizeLimit) {}

  // Returns false when a limit is passed.
  bool write(const GumboNode& node, const Surroundings& around, int depth) {
    if (node.type == GUMBO_NODE_TEXT || node.type == GUMBO_NODE_WHITESPACE) {
      writeEncoded(node.v.text.text);
    } else if (node.type == GUMBO_NODE_ELEMENT && node.v.element.tag_namespace == GUMBO_NAMESPACE_HTML) {
      if (depth > kMaxDepth || !writeElement(node.v.element, around, depth)) return false;
    }
    return html_.size() <= sizeLimit_;
  }

  std::string finish() { return std::move(html_); }

 private:
  // An element that is not admitted leaves its content in its place.
  bool writeElement(const GumboElement& element, const Surroundings& around, int depth) {
    const bool admitted = around.admit(element.tag);
    if (admitted) writeStartTag(element);

    const Surroundings within = admitted ? around.inside(element.tag) : around;
    for (const void* child : std::span(element.children.data, element.children.length)) {
      if (!write(*static_cast<const GumboNode*>(child), within, depth + 1)) return false;
    }

    if (admitted && !isVoid(element.tag)) {
      html_.append("</").append(gumbo_normalized_tagname(element.tag)).append(">");
    }
    return true;
  }

  void writeStartTag(const GumboElement& element) {
    html_.append("<").append(gumbo_normalized_tagname(element.tag));
    for (const void* attribute : std::span(element.attributes.data, element.attributes.length)) {
      writeAttribute(element.tag, *static_cast<const GumboAttribute*>(attribute));
    }
    html_ += '>';
    // A parser drops the first line break of a <pre>, and that must not be one of the author's.
    if (element.tag == GUMBO_TAG_PRE) html_ += '\n';
  }

  void writeAttribute(GumboTag tag, const GumboAttribute& attribute) {
    if (tag == GUMBO_TAG_IMG && attribute.name == kPictureAttribute) {
      html_.append(" src=\"").append(pictures_[std::stoul(attribute.value)]).append("\"");
    } else if (const auto value = allowedValue(tag, attribute.name, attribute.value)) {
      html_.append(" ").append(attribute.name).append("=\"");
      writeEncoded(*value);
      html_ += '"';
    }
  }

  void writeEncoded(std::string_view text) {
    for (const char c : text) {
      switch (c) {
        case '&': html_ += "&amp;"; break;
        case '<': html_ += "&lt;"; break;
        case '>': html_ += "&gt;"; break;
        case '"': html_ += "&quot;"; break;
        default: html_ += c;
      }
    }
  }

  std::span<const std::string_view> pictures_;
  std::size_t sizeLimit_;
  std::string html_;
};

}  // namespace

std::optional<std::string> writeAllowed(const GumboNode& root, std::span<const std::string_view> pictures,
                                        std::size_t sizeLimit) {
  Writer writer(pictures, sizeLimit);
  if (!writer.write(root, {}, 0)) return std::nullopt;
  return writer.finish();
}

}  // namespace vardello::bodyfilter
