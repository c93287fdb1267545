#pragma once

#include <cstdint>

namespace vardello {

// The rows of a list that one page shows.
struct Slice {
  std::int64_t offset = 0;
  std::int64_t limit = -1;  // all that follow
};

}  // namespace vardello
