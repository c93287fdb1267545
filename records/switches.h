#pragma once

#include "platform/database.h"

namespace vardello {

// The site's switches, by their row in `config`.
enum class Switch { PictureCode = 1, AddressGate = 2, SignForRanking = 3, FeedbackRanking = 4 };

namespace switches {

// Both fail when the switch's row is missing.
bool isOn(Reader db, Switch which);
void set(Writer db, Switch which, bool on);

}  // namespace switches
}  // namespace vardello
