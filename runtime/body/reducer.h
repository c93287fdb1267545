#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Gumbo cannot be handed a stranger's HTML. Its time grows with the square of the nesting and of a tag's
// attributes, and it aborts the process on some mixtures of tables, <svg>, <select> and <template>. So it
// reads only markup that we have spelt out ourselves, from allowed names, and whose cost we have counted.
// This step protects the server. The reader is protected by the writer, which trusts none of the markup.
namespace vardello::bodyfilter {

// Stands in for the `src` of an embedded picture; its value is an index into ReducedBody::pictures.
inline constexpr std::string_view kPictureAttribute = "picture";

struct ReducedBody {
  std::string markup;
  // Addresses that passed isEmbeddedPicture(), set aside because they are most of a large body and Gumbo
  // is slow. They point into the stored body.
  std::vector<std::string_view> pictures;
};

// The body's text and allowed tags, or nothing if parsing them would cost too much.
std::optional<ReducedBody> reduce(std::string_view storedHtml);

// The body's text as one block, with a line for each paragraph or row. Every "<" of the text is encoded and
// no tag of the author's is kept, so this needs no parsing and may be shown as it is.
std::string reduceToText(std::string_view storedHtml);

}  // namespace vardello::bodyfilter
