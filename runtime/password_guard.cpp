/*
 * Counts wrong passwords twice, for an account from one client or known browser and for the
 * account from everywhere, and turns each count into a wait. An attempt goes through begin, which
 * either reports a wait or counts the attempt in advance, and then through settle, which needs the
 * same guesser and the ticket from begin to correct the counts. Both counts are touched only under
 * the one mutex. Tags depend on nothing but the constant key, so they are made without it.
 */
#include "runtime/password_guard.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <vector>

#include "platform/file.h"
#include "platform/random.h"

namespace vardello {
namespace {

constexpr const char* kKeyFile = "browsers.key";
constexpr std::size_t kKeyLength = 64;  // hexadecimal digits, of 256 bits
constexpr std::size_t kTagLength = 32;  // of 128 bits

bool isKey(std::string_view text) {
  return text.size() == kKeyLength &&
         std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

// With 5 free failures, a first wait of 1 minute and a longest of 15, the 5th failure gives 1
// minute, the 6th 2, the 7th 4, the 8th 8, and the 9th 15 instead of 16. Below 5 the end is the
// last failure itself, so that forgetting is measured from there.
GuessCounts::Time GuessCounts::end(const Count& count) const {
  const int beyond = count.failures - rule_.freeFailures;
  if (beyond < 0) return count.last;
  // Doubling stops long before it could overflow.
  const auto wait =
      beyond >= 20 ? rule_.longestWait : std::min(rule_.firstWait * (1 << beyond), rule_.longestWait);
  return count.last + wait;
}

std::optional<std::chrono::seconds> GuessCounts::wait(const std::string& key, Time now) {
  const auto found = counts_.find(key);
  if (found == counts_.end()) return std::nullopt;
  if (isForgotten(found->second, now)) {
    counts_.erase(found);
    return std::nullopt;
  }
  const Time end = this->end(found->second);
  if (found->second.failures < rule_.freeFailures || now >= end) return std::nullopt;
  // Rounded up, so that a key still held back for 200 milliseconds is told 1 second and not 0.
  return std::chrono::ceil<std::chrono::seconds>(end - now);
}

// Forgotten counts go first, and only if that frees nothing does one live count go. When every
// count left holds somebody back, none is dropped and the new key is refused.
bool GuessCounts::makeRoom(Time now) {
  if (counts_.size() < kMostKeys) return true;
  std::erase_if(counts_, [&](const auto& held) { return isForgotten(held.second, now); });
  if (counts_.size() < kMostKeys) return true;
  // Of those that hold nobody back, the one whose last wrong password is oldest.
  auto oldest = counts_.end();
  for (auto held = counts_.begin(); held != counts_.end(); ++held) {
    const Count& count = held->second;
    if (end(count) <= now && (oldest == counts_.end() || count.last < oldest->second.last)) oldest = held;
  }
  if (oldest == counts_.end()) return false;
  counts_.erase(oldest);
  return true;
}

bool GuessCounts::count(const std::string& key, Time now) {
  auto found = counts_.find(key);
  // Starts over in place, which also clears the logged mark, so that a later hold is logged again.
  if (found != counts_.end() && isForgotten(found->second, now)) found->second = {};
  if (found == counts_.end()) {
    if (!makeRoom(now)) return false;
    found = counts_.try_emplace(key).first;
  }
  ++found->second.failures;
  found->second.last = now;
  return true;
}

bool GuessCounts::startsHoldingBack(const std::string& key) {
  const auto found = counts_.find(key);
  if (found == counts_.end() || found->second.failures < rule_.freeFailures || found->second.logged) {
    return false;
  }
  found->second.logged = true;
  return true;
}

void GuessCounts::takeBack(const std::string& key) {
  const auto found = counts_.find(key);
  // The key may be gone by now, for instance when another attempt of the same client was right and
  // its count was forgotten. A count that falls to 0 is erased, so that it takes up no room.
  if (found != counts_.end() && --found->second.failures <= 0) counts_.erase(found);
}

PasswordGuard::PasswordGuard(const Clock& clock, EventLog& log, std::string key)
    : clock_(clock), log_(log), key_(std::move(key)) {}

std::string PasswordGuard::keyIn(const std::filesystem::path& folder) {
  const auto file = folder / kKeyFile;
  if (!std::filesystem::exists(file)) {
    DraftFile draft(folder);
    draft.append(randomText(kKeyLength) + "\n");
    draft.flush();
    // Another server, started at the same moment, may have made one first.
    draft.keepAs(kKeyFile);
  }
  // Read back even when it was just made, so that the key used is the one in the folder, whichever
  // server wrote it.
  const std::string text = readFile(file);
  const std::string_view key = std::string_view(text).substr(0, text.find('\n'));
  if (!isKey(key)) {
    throw std::runtime_error(
        fmt::format("{} holds no key; remove it, and the server makes a new one", kKeyFile));
  }
  return std::string(key);
}

std::string PasswordGuard::clientKey(const Guesser& guesser) const {
  // A known browser is counted by itself wherever it is, so that a new address gives it no new attempts.
  // Neither a client nor a cookie's id holds a line break.
  return guesser.browser ? fmt::format("{}\nbrowser {}", guesser.account, *guesser.browser)
                         : fmt::format("{}\n{}", guesser.account, guesser.client);
}

PasswordGuard::Ticket PasswordGuard::begin(const Guesser& guesser) {
  const auto now = clock_.steadyNow();
  const std::string byClient = clientKey(guesser);
  // Held from the checks through the counting. Otherwise two attempts sent together could both see
  // 4 failures and both pass, where the second should meet the 5th and wait.
  const std::lock_guard lock(mutex_);
  Ticket ticket{.wait = oneClient_.wait(byClient, now)};
  if (!guesser.browser) {
    const auto accountWait = allClients_.wait(guesser.account, now);
    if (accountWait && (!ticket.wait || *accountWait > *ticket.wait)) ticket.wait = accountWait;
  }
  // An attempt that is held back is not counted, so trying again during a wait does not lengthen
  // it.
  if (ticket.wait) return ticket;
  ticket.countedForClient = oneClient_.count(byClient, now);
  // A known browser skips the wait of this count above, yet its attempts still add to it.
  ticket.countedForAccount = allClients_.count(guesser.account, now);
  return ticket;
}

void PasswordGuard::settle(const Guesser& guesser, const Ticket& ticket, Outcome outcome) {
  const std::string byClient = clientKey(guesser);
  std::vector<std::string_view> heldBack;  // who, in the log's words
  {
    const std::lock_guard lock(mutex_);
    if (ticket.countedForClient) {
      if (outcome == Outcome::Right) oneClient_.forget(byClient);
      if (outcome == Outcome::NoGuess) oneClient_.takeBack(byClient);
      if (outcome == Outcome::Wrong && oneClient_.startsHoldingBack(byClient)) {
        heldBack.emplace_back("from this client: it must wait before its next attempt");
      }
    }
    if (ticket.countedForAccount) {
      // Somebody who knew the password does not excuse the guesses of others.
      if (outcome != Outcome::Wrong) allClients_.takeBack(guesser.account);
      if (outcome == Outcome::Wrong && allClients_.startsHoldingBack(guesser.account)) {
        heldBack.emplace_back(
            "from all clients: those that have not given its password before must wait before their next "
            "attempt");
      }
    }
  }
  // Logged after the mutex is released, so that other attempts do not wait for the log.
  for (const std::string_view whom : heldBack) {
    log_.record(EventLog::Cause::kClient, guesser.client,
                fmt::format("too many wrong passwords for the account {} {}", guesser.account, whom));
  }
}

std::string PasswordGuard::tag(std::string_view browser, std::string_view account) const {
  // The line break keeps the two parts apart: without it, browser "ab" with account "c" would sign
  // the same text as "a" with "bc".
  const std::string message = fmt::format("{}\n{}", browser, account);
  std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // The key goes in as its 64 characters, not decoded to 32 bytes; decoding it would make every
  // tag already handed out invalid.
  HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
       reinterpret_cast<const std::uint8_t*>(message.data()), message.size(), digest.data(), &length);
  std::string text;
  for (std::size_t i = 0; i < kTagLength / 2 && i < length; ++i) text += fmt::format("{:02x}", digest[i]);
  return text;
}

}  // namespace vardello
