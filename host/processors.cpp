#include "host/processors.h"

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/text.h"

namespace vardello {
namespace {

unsigned affinityCount() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // A machine of more processors than the set holds fails the call; it then counts them all.
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return std::thread::hardware_concurrency();
  return static_cast<unsigned>(CPU_COUNT(&allowed));
}

// The `cpu.max` of the process's cgroup and of each one above it, as far as they are there to read.
std::vector<std::string> cgroupQuotas() {
  std::ifstream membership("/proc/self/cgroup");
  std::string line;
  std::vector<std::string> quotas;
  while (std::getline(membership, line)) {
    // A cgroup v2 line is "0::/path"; version 1 hierarchies have lines of their own, with no quota here.
    if (!line.starts_with("0::/")) continue;
    for (std::filesystem::path group = line.substr(3);; group = group.parent_path()) {
      std::ifstream file("/sys/fs/cgroup" + group.native() + "/cpu.max");
      if (std::string quota; std::getline(file, quota)) quotas.push_back(quota);
      if (!group.has_relative_path()) break;
    }
  }
  return quotas;
}

}  // namespace

unsigned usableProcessors(unsigned allowed, const std::vector<std::string>& quotas) {
  unsigned usable = std::max(allowed, 1U);
  for (const std::string& quota : quotas) {
    const auto parts = split(quota, " ");
    if (parts.size() != 2) continue;
    const auto time = parseInteger(parts[0]);
    const auto period = parseInteger(parts[1]);
    if (!time || !period || *time < 1 || *period < 1) continue;
    const std::int64_t processors = *time / *period + (*time % *period != 0 ? 1 : 0);
    usable = static_cast<unsigned>(std::min<std::int64_t>(usable, processors));
  }
  return usable;
}

unsigned usableProcessors() { return usableProcessors(affinityCount(), cgroupQuotas()); }

}  // namespace vardello
