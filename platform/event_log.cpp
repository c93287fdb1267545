#include "platform/event_log.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace vardello {

void StandardErrorLog::error(std::string_view entry) {
  std::string line(entry);
  std::ranges::replace_if(
      line, [](unsigned char c) { return c < ' '; }, ' ');
  line += '\n';
  // One call, so that the lines of several threads do not mix.
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace vardello
