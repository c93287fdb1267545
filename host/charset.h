// Where text crosses between the wire, which is GBK, and the program, which is UTF-8. No input makes these
// fail: what cannot be read becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include "platform/request.h"

namespace vardello {

// The bytes of a form value. A browser sends a character that GBK lacks as "&#134071;"; such a reference is
// turned back into its character. Any other reference was typed by the user and stays.
std::string decodeFormText(std::string_view bytes);

// A request's path with its `%XX` and `%uXXXX` escapes.
std::string decodePath(std::string_view escaped);

// Adds the fields of a query string or a URL-encoded form. False when there are unreasonably many.
bool decodeFields(std::string_view encoded, Fields& fields);

// More than any form of the site sends, even with every unit chosen one by one.
constexpr std::size_t kMostFields = 10'000;

// A page as it is sent: in GBK, with numeric references for what GBK lacks, and lines that end in CR LF.
std::string encodePage(std::string_view markup);

}  // namespace vardello
