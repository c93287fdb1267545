#pragma once

#include <sys/types.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <fmt/format.h>

namespace vardello::testing {

// The largest amount of a process's memory that has been in use, in megabytes.
inline std::size_t peakMegabytes(pid_t process) {
  std::ifstream status(fmt::format("/proc/{}/status", process));
  for (std::string line; std::getline(status, line);) {
    std::size_t kilobytes = 0;
    if (std::sscanf(line.c_str(), "VmHWM: %zu kB", &kilobytes) == 1) return kilobytes / 1024;
  }
  return 0;
}

}  // namespace vardello::testing
