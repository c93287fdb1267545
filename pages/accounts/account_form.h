// What the account pages have in common.
#pragma once

#include "records/accounts.h"
#include "runtime/controls.h"
#include "runtime/page.h"

namespace vardello {

// Empty for an account without a class.
std::string_view classLabel(AccountClass accountClass);
Html classSelect(AccountClass selected);

// A field for a password that the browser is not to fill in with the visitor's own.
Html newPasswordInput(std::string_view name);

// Ends the page with an alert and a step back when the digest could not tell the chosen password apart.
void refuseIndistinctPassword(Page& page, std::string_view password);

}  // namespace vardello
