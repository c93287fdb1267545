// Limits how fast passwords can be guessed. Every page that checks a password asks here before it does, and
// says afterwards how it went; `PasswordAttempt` does both for a page.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/event_log.h"

namespace vardello {

// When wrong passwords hold back whoever a count is kept for. After `freeFailures` of them, every further
// attempt is answered unchecked until `firstWait` has passed since the last wrong one; each further wrong
// password doubles the wait, up to `longestWait`. A count is forgotten once `memory` has passed since its
// last wrong password or, while it holds back, since its wait ended.
struct GuessRule {
  int freeFailures;
  std::chrono::seconds firstWait;
  std::chrono::seconds longestWait;
  std::chrono::seconds memory;
};

// Counts of wrong passwords by key, all by one rule. At most `kMostKeys` are held: a new key takes the place
// of one that holds nobody back, or of none, so that a crowd of clients or names cannot make it hold more
// memory nor forget a count that holds somebody back. Not safe across threads: its owner locks it.
class GuessCounts {
 public:
  using Time = std::chrono::steady_clock::time_point;
  static constexpr std::size_t kMostKeys = 4096;

  explicit GuessCounts(const GuessRule& rule) : rule_(rule) {}

  // How long the key must still wait, if it is held back.
  std::optional<std::chrono::seconds> wait(const std::string& key, Time now);

  // Counts a wrong password. False when there was no room for the key, and nothing was counted.
  bool count(const std::string& key, Time now);

  // True the first time that the key's count, since it began, holds it back: that is when to log it.
  bool startsHoldingBack(const std::string& key);

  // Takes back one wrong password that turned out to be no guess.
  void takeBack(const std::string& key);

  void forget(const std::string& key) { counts_.erase(key); }

  std::size_t size() const { return counts_.size(); }

 private:
  struct Count {
    int failures = 0;
    Time last;  // of the last wrong password
    bool logged = false;
  };

  // When the count stops holding back; its last wrong password when it does not.
  Time end(const Count& count) const;
  bool isForgotten(const Count& count, Time now) const { return now >= end(count) + rule_.memory; }
  bool makeRoom(Time now);

  const GuessRule rule_;
  std::unordered_map<std::string, Count> counts_;
};

// Who tries a password.
struct Guesser {
  std::string account;  // as the database compares names: Latin letters in lower case
  std::string client;   // as the host names clients: an IPv4 address, an IPv6 /48
  // The id of the browser's cookie, when it has given this account's password before.
  std::optional<std::string> browser;
};

// Wrong passwords are counted for an account from one client, and for the account from all clients together,
// each by its rule below; so a client that keeps guessing is held back, and so is a crowd of clients that
// share the guessing out. A browser that has given the account's password before (`Guesser::browser`) is not
// held back by the count of all clients, so that a unit under attack still signs in and signs for from its
// own browser; and its own wrong passwords are counted by the browser rather than by its address, which may
// be an office's, so that only its own guessing holds it back, wherever it is.
//
// Each attempt is counted as wrong when it begins, and taken back when it turns out right or no guess at all,
// so that attempts sent all at once are held back as those sent one after another are. Each time that a count
// begins to hold back, a line is logged, with the client and the account, once for as long as it lasts.
//
// The key of the cookies that mark known browsers is kept in the data folder, made at first start, and never
// logged or shown. Safe across threads.
class PasswordGuard {
 public:
  static constexpr GuessRule kOneClient{.freeFailures = 5,
                                        .firstWait = std::chrono::minutes(1),
                                        .longestWait = std::chrono::minutes(15),
                                        .memory = std::chrono::hours(1)};
  static constexpr GuessRule kAllClients{.freeFailures = 30,
                                         .firstWait = std::chrono::minutes(1),
                                         .longestWait = std::chrono::minutes(15),
                                         .memory = std::chrono::minutes(10)};

  // The attempt as it was counted.
  struct Ticket {
    std::optional<std::chrono::seconds> wait;  // when it is held back, and nothing was counted
    bool countedForClient = false;
    bool countedForAccount = false;
  };
  enum class Outcome { Right, Wrong, NoGuess };

  PasswordGuard(const Clock& clock, EventLog& log, std::string key);

  // The key kept in the folder, which is made there when there is none yet. Throws when it cannot be read or
  // written, or is not one that this class made.
  static std::string keyIn(const std::filesystem::path& folder);

  Ticket begin(const Guesser& guesser);
  void settle(const Guesser& guesser, const Ticket& ticket, Outcome outcome);

  // What a known browser's cookie holds for an account: a signature of the browser's id and the account.
  std::string tag(std::string_view browser, std::string_view account) const;

 private:
  std::string clientKey(const Guesser& guesser) const;

  const Clock& clock_;
  EventLog& log_;
  const std::string key_;
  std::mutex mutex_;  // guards both counts
  GuessCounts oneClient_{kOneClient};
  GuessCounts allClients_{kAllClients};
};

}  // namespace vardello
