#pragma once

#include <string>
#include <string_view>

namespace vardello {

// Turns a stored document body, which may hold anything, into markup that is safe to write into a page.
// Formatting, tables, links and pictures stay. Whatever runs, submits, embeds, names or positions is left
// out, and every element is closed, so the result ends no element of the page and leaves none open.
//
// Write the result into a block with `contain: paint`, inside a table cell of a quirks-mode page: text can
// still be made larger than its box, and only the page can clip that.
//
// Time and memory are linear in the body's size. A body that is too deep or too intricate for that, or
// whose tree finds no room in the visitor's share of the memory, comes back as its text alone. UTF-8 in and
// out. Safe to call from any thread; on a thread that builds a page, what the work takes is charged to the
// page's visitor (`WorkingMemory`).
std::string filterBody(std::string_view storedHtml);

// The same, telling whether the result would be the same for every visitor: it is not when it is the text
// alone only because this visitor's share had no room for the tree.
struct FilteredBody {
  std::string markup;
  bool sameForEveryone = true;
};
FilteredBody filterBodyForAll(std::string_view storedHtml);

}  // namespace vardello
