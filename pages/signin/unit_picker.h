#pragma once

#include "records/accounts.h"
#include "runtime/html.h"

namespace vardello {

// The publishing form's list of units to choose from.
Html unitPicker(const std::vector<Account>& units);

}  // namespace vardello
