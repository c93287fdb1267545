#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/event_log.h"

namespace vardello {

// The operator's settings, read once at start.
struct Settings {
  std::filesystem::path DatabasePath;       // absolute
  std::vector<std::string> ProxyAddresses;  // in canonical form
  std::vector<std::string> HostNames;       // in lower case, without a port
  std::string FooterText;                   // markup
  std::chrono::minutes sessionTimeout{120};
  std::uint64_t uploadLimitMegabytes = 50;

  std::uint64_t uploadLimitBytes() const { return uploadLimitMegabytes << 20; }
};

struct Folders {
  std::filesystem::path program;  // the server, the page component and the notifier's archive
  std::filesystem::path site;     // the static files
  std::filesystem::path data;     // everything that lasts

  std::filesystem::path uploads() const { return data / "upfile"; }
};

// What the host offers to every page. It outlives the page component and is safe across threads.
struct Server {
  Settings settings;
  Folders folders;
  const Clock& clock;
  EventLog& log;

  // Whether any live session holds this text under this key.
  std::function<bool(std::string_view key, std::string_view text)> anySessionHolds;
};

}  // namespace vardello
