#pragma once

#include <string_view>

namespace vardello {

// Where failures are recorded for the operator. Safe across threads. Passwords, digests and session ids are
// never given to it.
class EventLog {
 public:
  virtual ~EventLog() = default;
  virtual void error(std::string_view entry) = 0;
};

// Writes each entry to standard error as one line.
class StandardErrorLog final : public EventLog {
 public:
  void error(std::string_view entry) override;
};

}  // namespace vardello
