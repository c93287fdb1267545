#pragma once

#include "platform/clock.h"
#include "runtime/html.h"

namespace vardello {

// The address of the upload form, with a fresh stamp.
Url uploadFormUrl(const Clock& clock);

// The kinds of file that may be attached, as users are told them.
std::string attachableKinds();

}  // namespace vardello
