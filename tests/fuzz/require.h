#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/text.h"

namespace vardello::testing {

inline void require(bool holds, const char* promise) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", promise);
  std::abort();
}

// What pages and the database rely on in every text of a request.
inline void requireCleanText(std::string_view text) {
  std::string rewritten;
  for (std::string_view rest = text; !rest.empty();) appendCharacter(rewritten, takeCharacter(rest));
  require(rewritten == text, "text is valid UTF-8");
  require(text.find('\0') == std::string_view::npos, "text holds no NUL");
}

}  // namespace vardello::testing
