#pragma once

#include <string>
#include <vector>

namespace vardello {

// How many processors the server may keep busy at once: those that its affinity lets it run on, or fewer
// when a cgroup v2 quota gives it less time than that, as a container's or a systemd unit's `CPUQuota` does.
// Each `cpu.max` from its own cgroup up to the top counts, since a quota binds everything below it. At least
// one. It reads /proc and /sys each time it is called, and is safe across threads.
unsigned usableProcessors();

// The same from what the system tells: the number of processors in the affinity mask, and the text of each
// `cpu.max` that applies, such as "max 100000" (no quota) or "150000 100000" (one and a half processors'
// time in each period), which is rounded up. A text of any other form limits nothing.
unsigned usableProcessors(unsigned allowed, const std::vector<std::string>& quotas);

}  // namespace vardello
