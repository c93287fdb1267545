#pragma once

#include <string>
#include <vector>

#include "platform/database.h"

namespace vardello {

struct RankedUnit {
  std::string unit;
  std::int64_t done;
  std::int64_t missing;
};

// Over all receipts there are. Whoever has done most comes first; among equals, whoever misses fewest.
namespace rankings {

std::vector<RankedUnit> bySignFors(Reader db);

// Late feedback counts as missing. Units that were never asked are left out.
std::vector<RankedUnit> byFeedback(Reader db);

}  // namespace rankings
}  // namespace vardello
