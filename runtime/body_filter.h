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
// Time and memory are linear in the body's size. A body that is too deep or too intricate for that comes
// back as its text alone. UTF-8 in and out. Safe to call from any thread.
std::string filterBody(std::string_view storedHtml);

}  // namespace vardello
