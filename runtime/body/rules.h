#pragma once

#include <gumbo.h>

#include <optional>
#include <string>
#include <string_view>

// The allow-list: which elements, attributes and addresses a document body may show.
namespace vardello::bodyfilter {

// The allowed elements, grouped by how an HTML parser nests them.
enum class Kind {
  Forbidden,
  Inline,
  Block,
  Heading,
  Paragraph,
  ListItem,  // li, dt, dd
  Table,
  RowGroup,  // also the table's other children: caption, colgroup
  Row,
  Cell,
};

Kind kindOf(GumboTag tag);

// Whether the element has neither content nor an end tag.
bool isVoid(GumboTag tag);

constexpr bool isTablePart(Kind kind) {
  return kind == Kind::Table || kind == Kind::RowGroup || kind == Kind::Row || kind == Kind::Cell;
}

// Whether the content of this forbidden element is no text for the reader, and so goes with it.
bool hidesContent(std::string_view elementName);

// Whether the element may carry the attribute at all. `name` is in lower case.
bool allowsAttribute(GumboTag tag, std::string_view name);

// The value to write for an attribute, given and returned without HTML encoding; nothing if it must go.
std::optional<std::string> allowedValue(GumboTag tag, std::string_view name, std::string_view value);

// Whether this is the data: address of a raster picture. Such an address needs no HTML encoding.
bool isEmbeddedPicture(std::string_view address);

}  // namespace vardello::bodyfilter
