// How a unit is told that documents wait for its signature.
#pragma once

#include "runtime/page.h"

namespace vardello {

// How often the notifier's window asks again.
constexpr int kRefreshSeconds = 300;

inline const Html kChime = "<audio src=\"images/music.wav\" autoplay></audio>\n";

// The notifier looks for "现有" in this text.
Html waitingNotice(std::int64_t count);

// The fragment that ends the document list: a panel that rises into the window's corner while documents wait.
void PLOVA(Page& page);

}  // namespace vardello
