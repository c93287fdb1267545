#pragma once

#include <string>
#include <string_view>

#include "platform/file.h"

namespace vardello {

// A socket that listens. Connections wait on it until a server takes it over.
struct Listener {
  // `address` is like "127.0.0.1:8080" or "[::]:80"; port 0 takes a free one. Throws, with one line for the
  // operator, when that cannot be done.
  explicit Listener(std::string_view address);

  std::string url() const;

  FileDescriptor socket;
  std::string host;
  int port = 0;
};

}  // namespace vardello
