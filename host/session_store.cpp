#include "host/session_store.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/random.h"

namespace vardello {

bool SessionStore::anyHolds(std::string_view key, std::string_view text) const {
  const Session::Value wanted = std::string(text);
  const std::lock_guard lock(mutex_);
  return std::ranges::any_of(byId_, [&](const auto& known) {
    const Entry& entry = **known.second;
    const auto held = entry.values.find(key);
    return held != entry.values.end() && held->second == wanted && !hasExpired(entry);
  });
}

bool SessionStore::hasExpired(const Entry& entry) const {
  return clock_.steadyNow() - entry.lastUse >= entry.timeout;
}

std::shared_ptr<SessionStore::Entry> SessionStore::use(const std::string& id) {
  const auto known = byId_.find(id);
  if (known == byId_.end()) return nullptr;
  auto entry = *known->second;
  if (hasExpired(*entry)) {
    erase(id);
    return nullptr;
  }
  entry->lastUse = clock_.steadyNow();
  Queue& queue = queues_[entry->account];
  queue.splice(queue.end(), queue, known->second);
  return entry;
}

void SessionStore::insert(const std::shared_ptr<Entry>& entry) {
  Queue& queue = queues_[entry->account];
  const std::size_t room = entry->account.empty() ? kMostAnonymous : kMostPerAccount;
  while (!queue.empty() && (queue.size() >= room || hasExpired(*queue.front()))) erase(queue.front()->id);
  entry->timeout = timeout_;
  entry->lastUse = clock_.steadyNow();
  byId_[entry->id] = queue.insert(queue.end(), entry);
}

void SessionStore::erase(const std::string& id) {
  if (const auto known = byId_.extract(id)) queues_[(*known.mapped())->account].erase(known.mapped());
}

VisitorSession::VisitorSession(SessionStore& store, const std::string& id, std::string_view confirmation)
    : store_(store) {
  if (id.empty()) return;
  const std::lock_guard lock(store_.mutex_);
  entry_ = store_.use(id);
  confirmed_ = entry_ && entry_->confirmation == confirmation;
}

Session::Value VisitorSession::get(std::string_view key) const {
  if (!entry_) return {};
  const std::lock_guard lock(store_.mutex_);
  const auto held = entry_->values.find(key);
  return held == entry_->values.end() ? Value() : held->second;
}

Session::Value VisitorSession::set(std::string_view key, Value value) {
  if (!entry_ && value == Value()) return {};
  if (!entry_) renew("");
  const std::lock_guard lock(store_.mutex_);
  return std::exchange(entry_->values[std::string(key)], std::move(value));
}

void VisitorSession::renew(std::string_view account) {
  constexpr std::size_t kSecretDigits = 32;
  // A new entry, so that a request that is running under the old id never sees two identities mixed.
  auto renewed = std::make_shared<SessionStore::Entry>();
  renewed->id = randomText(kSecretDigits);
  renewed->confirmation = randomText(kSecretDigits);
  renewed->account = account;

  const std::lock_guard lock(store_.mutex_);
  if (entry_) {
    if (!belongsToAccount() || entry_->account == account) renewed->values = entry_->values;
    store_.erase(entry_->id);
  }
  store_.insert(renewed);
  entry_ = std::move(renewed);
  begunHere_ = true;
}

void VisitorSession::setTimeout(std::chrono::minutes timeout) {
  if (!entry_) renew("");
  const std::lock_guard lock(store_.mutex_);
  entry_->timeout = timeout;
}

void VisitorSession::abandon() {
  if (!entry_) return;
  const std::lock_guard lock(store_.mutex_);
  entry_->values.clear();
  store_.erase(entry_->id);
  entry_.reset();
  begunHere_ = false;
}

void VisitorSession::addCookies(Response& response) const {
  if (!begunHere_) return;
  const auto add = [&](const char* name, const std::string& value, const char* sameSite) {
    response.addHeader("Set-Cookie",
                       fmt::format("{}={}; Path=/; HttpOnly; SameSite={}", name, value, sameSite));
  };
  // Lax, so that a user who follows a link from another site arrives signed in.
  add(kIdCookie, entry_->id, "Lax");
  if (belongsToAccount()) add(kConfirmationCookie, entry_->confirmation, "Strict");
}

}  // namespace vardello
