#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <fmt/format.h>

namespace vardello::testing {

// A figure of a process's memory from its status, in megabytes.
inline std::size_t statusMegabytes(pid_t process, const char* format) {
  std::ifstream status(fmt::format("/proc/{}/status", process));
  for (std::string line; std::getline(status, line);) {
    std::size_t kilobytes = 0;
    if (std::sscanf(line.c_str(), format, &kilobytes) == 1) return kilobytes / 1024;
  }
  return 0;
}

// The largest amount of a process's memory that has been in use, in megabytes.
inline std::size_t peakMegabytes(pid_t process) { return statusMegabytes(process, "VmHWM: %zu kB"); }

// What a process has in memory now, in megabytes.
inline std::size_t currentMegabytes(pid_t process) { return statusMegabytes(process, "VmRSS: %zu kB"); }

// The peak once the process has taken in all that it was sent, and its memory grows no more.
inline std::size_t settledPeakMegabytes(pid_t process) {
  std::size_t peak = 0;
  while (peakMegabytes(process) > peak) {
    peak = peakMegabytes(process);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return peak;
}

}  // namespace vardello::testing
