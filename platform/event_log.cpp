/*
 * Turns failures into single lines and holds repeated client failures down to counts. Server
 * entries go straight to the sink; a client entry is looked up in the tallies under a lock and
 * either counted or written as the first of its kind. Lines are gathered while that lock is held
 * and written after it is released, so a slow sink does not hold up counting. A background thread
 * writes the counts as they fall due and sleeps until the time `writeDue` returned.
 */
#include "platform/event_log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vardello {

std::string logLine(Moment when, std::string_view client, std::string_view entry) {
  std::string line = fmt::format("{} {} {}", dateTimeText(when), client.empty() ? "-" : client, entry);
  // The byte is taken as unsigned, since as a signed char the bytes of UTF-8 text above 127 would
  // be negative and be blanked too.
  std::ranges::replace_if(
      line, [](unsigned char c) { return c < ' '; }, ' ');
  return line;
}

void TallyingLog::record(Cause cause, std::string_view client, std::string_view entry) {
  if (cause == Cause::kServer) return write(logLine(clock_.now(), client, entry));

  // A client's address holds no line break, so the key tells the client from the entry.
  std::string key = fmt::format("{}\n{}", client, entry);
  std::string first;
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = tallies_.find(key); found != tallies_.end()) {
      ++found->second.more;
      return;
    }
    if (tallies_.size() >= kMostTallies) {
      // Nothing is written at once for this tally. `begin` sets its count to 0 and the next line
      // makes it 1, so its first line comes when its minute is over.
      if (!others_) begin(others_.emplace(Tally{.entry = "failures of clients for whom no tally was free"}));
      ++others_->more;
      return;
    }
    Tally& tally = tallies_[std::move(key)];
    tally.client = client;
    tally.entry = entry;
    begin(tally);
    first = logLine(tally.since, client, entry);
  }
  write(first);
}

std::optional<std::chrono::steady_clock::time_point> TallyingLog::writeDue() {
  std::vector<std::string> lines;
  std::optional<std::chrono::steady_clock::time_point> next;
  // False means that the tally can go: its minute passed with nothing counted. Say an entry comes
  // at 0 s and five more by 40 s: at 60 s a line with "5 more" is written and the tally runs on to
  // 120 s. If none follow, it is dropped then, and the next such entry is written at once.
  const auto closeIfDue = [&](Tally& tally) {
    if (tally.due <= clock_.steadyNow()) {
      auto line = close(tally);
      if (!line) return false;
      lines.push_back(std::move(*line));
    }
    // `close` has moved `due` a minute on for a tally just written, so this sees the new time.
    next = std::min(next.value_or(tally.due), tally.due);
    return true;
  };
  {
    const std::lock_guard lock(mutex_);
    for (auto held = tallies_.begin(); held != tallies_.end();) {
      held = closeIfDue(held->second) ? std::next(held) : tallies_.erase(held);
    }
    if (others_ && !closeIfDue(*others_)) others_.reset();
  }
  for (const std::string& line : lines) write(line);
  return next;
}

void TallyingLog::writeAll() {
  std::vector<std::string> lines;
  {
    const std::lock_guard lock(mutex_);
    for (auto& [key, tally] : tallies_) {
      if (auto line = close(tally)) lines.push_back(std::move(*line));
    }
    if (others_) {
      if (auto line = close(*others_)) lines.push_back(std::move(*line));
    }
    tallies_.clear();
    others_.reset();
  }
  for (const std::string& line : lines) write(line);
}

void TallyingLog::begin(Tally& tally) {
  tally.since = clock_.now();
  tally.due = clock_.steadyNow() + kTallyTime;
  tally.more = 0;
}

std::optional<std::string> TallyingLog::close(Tally& tally) {
  if (tally.more == 0) return std::nullopt;
  std::string line =
      logLine(clock_.now(), tally.client,
              fmt::format("{} ({} more since {})", tally.entry, tally.more, timeText(tally.since)));
  begin(tally);
  return line;
}

void TallyingLog::write(const std::string& line) {
  const std::lock_guard lock(sinkMutex_);
  sink_(line);
}

StandardErrorLog::StandardErrorLog(const Clock& clock)
    : tallies_(clock,
               [](std::string_view line) {
                 const std::string text = fmt::format("{}\n", line);
                 // One call, so that the lines of several threads do not mix.
                 std::fwrite(text.data(), 1, text.size(), stderr);
               }),
      writer_([this] { writeOnTime(); }) {}

// The writer is joined first, so that the last counts are written when it can no longer take part.
StandardErrorLog::~StandardErrorLog() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  writer_.join();
  tallies_.writeAll();
}

void StandardErrorLog::record(Cause cause, std::string_view client, std::string_view entry) {
  tallies_.record(cause, client, entry);
  // The writer sets `idle_` before it looks for tallies, and waits holding the mutex: so it either finds this
  // entry's tally, or is woken for it.
  if (cause == Cause::kClient && idle_ && idle_.exchange(false)) {
    const std::lock_guard lock(mutex_);
    wake_.notify_one();
  }
}

void StandardErrorLog::writeOnTime() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    idle_ = true;
    if (const auto due = tallies_.writeDue()) {
      idle_ = false;
      // No entry needs to cut this sleep short: a tally begun meanwhile has a full minute to run,
      // so it falls due after this one.
      wake_.wait_until(lock, *due, [this] { return stopping_; });
    } else {
      wake_.wait(lock, [this] { return stopping_ || !idle_; });
    }
  }
}

}  // namespace vardello
