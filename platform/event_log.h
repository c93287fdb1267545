#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "platform/clock.h"

namespace vardello {

// Where failures are recorded for the operator. Safe across threads. Passwords, digests and session ids are
// never given to it.
//
// A failure is the server's own (it cannot start, a setting is wrong, the database or the disk fails, a bug)
// or one that a client has caused (a value that is no number, a document that is not there). Any client can
// cause as many of the second kind as it likes, as fast as it likes; so a log may count those rather than
// write each, but writes each of the server's own, whatever clients do.
class EventLog {
 public:
  enum class Cause { kServer, kClient };

  virtual ~EventLog() = default;

  // `client` is the client whose request met the failure, as the host counts clients (an IPv4 address, an
  // IPv6 /48), or empty when no request did. An entry of a client's names its kind: it holds nothing that
  // varies from one request to the next, such as a value that was sent, so that like ones count together.
  virtual void record(Cause cause, std::string_view client, std::string_view entry) = 0;
};

// One line of the log: the local time, the client ("-" for none) and the entry, whose control characters
// become spaces so that no entry can forge a line of its own.
std::string logLine(Moment when, std::string_view client, std::string_view entry);

// Hands each line to a sink, the server's own at once. Of those that clients cause, the first of a client and
// entry is handed on at once, and the rest that follow within a minute of it are counted, to be handed on as
// one line with their count when the minute is over; and so on for each further minute in which more came.
// So a client that keeps failing in one way adds a line a minute.
//
// The tallies are held for at most `kMostTallies` clients and entries at once. What comes from others while
// they are all in use is counted in one tally of its own, so that a crowd of clients cannot make the log hold
// more memory, nor write more lines.
//
// It writes nothing by itself when a minute ends: its owner calls `writeDue` then, and `writeAll` at the end.
// Safe across threads; the sink is called by one thread at a time.
class TallyingLog final : public EventLog {
 public:
  using Sink = std::function<void(std::string_view line)>;
  static constexpr std::size_t kMostTallies = 1000;
  static constexpr std::chrono::minutes kTallyTime{1};

  TallyingLog(const Clock& clock, Sink sink) : clock_(clock), sink_(std::move(sink)) {}

  void record(Cause cause, std::string_view client, std::string_view entry) override;

  // Writes the counts of the tallies whose minute is over. Returns when the next one will be, if any is held.
  std::optional<std::chrono::steady_clock::time_point> writeDue();

  // Writes the counts of all tallies, over or not, and forgets them.
  void writeAll();

 private:
  struct Tally {
    std::string client;
    std::string entry;
    Moment since;  // when its minute began
    std::chrono::steady_clock::time_point due;
    std::uint64_t more = 0;  // since the line that was last written
  };

  void begin(Tally& tally);
  // The line of a tally's count, or nothing when it has none; with its minute begun anew.
  std::optional<std::string> close(Tally& tally);
  void write(const std::string& line);

  const Clock& clock_;
  std::mutex sinkMutex_;
  Sink sink_;
  std::mutex mutex_;
  std::unordered_map<std::string, Tally> tallies_;  // by client and entry
  std::optional<Tally> others_;                     // of clients for whom no tally was free
};

// Writes the log to standard error. Counts are written on their minute by a thread of its own, which sleeps
// while none is due, and all that are left when the log is destroyed. The clock's steady time is the
// system's.
class StandardErrorLog final : public EventLog {
 public:
  explicit StandardErrorLog(const Clock& clock);
  StandardErrorLog(const StandardErrorLog&) = delete;
  StandardErrorLog& operator=(const StandardErrorLog&) = delete;
  ~StandardErrorLog() override;

  void record(Cause cause, std::string_view client, std::string_view entry) override;

 private:
  void writeOnTime();

  TallyingLog tallies_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  // Whether the writer waits for no time, as no tally is held: the next client's entry must wake it.
  std::atomic<bool> idle_ = false;
  std::thread writer_;
};

}  // namespace vardello
