#include "host/session_store.h"

#include <fmt/format.h>

#include <algorithm>

#include "host/client_address.h"
#include "platform/random.h"
#include "platform/text.h"

namespace vardello {
namespace {

struct CookieNames {
  const char* id;
  const char* confirmation;
};

CookieNames cookieNames(bool overHttps) {
  return overHttps ? CookieNames{VisitorSession::kSecureIdCookie, VisitorSession::kSecureConfirmationCookie}
                   : CookieNames{VisitorSession::kIdCookie, VisitorSession::kConfirmationCookie};
}

}  // namespace

bool SessionStore::anyHolds(std::string_view key, std::string_view text) const {
  const Session::Value wanted = std::string(text);
  const std::lock_guard lock(mutex_);
  return std::ranges::any_of(byId_, [&](const auto& known) {
    const Entry& entry = **known.second;
    const auto held = entry.values.find(key);
    return held != entry.values.end() && held->second == wanted && !hasExpired(entry);
  });
}

std::chrono::steady_clock::time_point SessionStore::lastUseOf(const Entry& entry) {
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(entry.lastUse.load()));
}

bool SessionStore::hasExpired(const Entry& entry) const {
  return clock_.steadyNow() - lastUseOf(entry) >= entry.timeout;
}

std::shared_ptr<SessionStore::Entry> SessionStore::live(const std::string& id) {
  const auto known = byId_.find(id);
  if (known == byId_.end()) return nullptr;
  auto entry = *known->second;
  if (hasExpired(*entry)) {
    erase(id);
    return nullptr;
  }
  return entry;
}

SessionStore::Queue& SessionStore::queueOf(const Entry& entry) {
  return entry.account.empty() ? clients_[entry.client] : accounts_[entry.account];
}

void SessionStore::unlist(Queue& queue) { bySize_.erase({queue.size(), &queue}); }

void SessionStore::relist(Queue& queue) {
  if (!queue.empty()) bySize_.emplace(queue.size(), &queue);
}

void SessionStore::touch(Entry& entry) {
  entry.lastUse = clock_.steadyNow().time_since_epoch().count();
  Queue& queue = queueOf(entry);
  queue.splice(queue.end(), queue, byId_.at(entry.id));
}

void SessionStore::insert(const std::shared_ptr<Entry>& entry) {
  const bool anonymous = entry->account.empty();
  // First, since it may empty the newcomer's own queue, which then goes.
  if (anonymous && anonymous_ >= kMostAnonymous) erase(bySize_.rbegin()->second->front()->id);

  entry->timeout = timeout_;
  entry->lastUse = clock_.steadyNow().time_since_epoch().count();
  Queue& queue = queueOf(*entry);
  if (anonymous) unlist(queue);
  byId_[entry->id] = queue.insert(queue.end(), entry);
  if (anonymous) {
    ++anonymous_;
    relist(queue);
  }
  // The newcomer stays, and so does its queue.
  const std::size_t room = anonymous ? kMostAnonymousPerClient : kMostPerAccount;
  while (queue.front() != entry && (queue.size() > room || hasExpired(*queue.front()))) {
    erase(queue.front()->id);
  }
}

void SessionStore::erase(const std::string& id) {
  const auto known = byId_.extract(id);
  if (!known) return;
  const Entry& entry = **known.mapped();
  if (!entry.account.empty()) {
    accounts_[entry.account].erase(known.mapped());
    return;
  }
  const auto client = clients_.find(entry.client);
  Queue& queue = client->second;
  unlist(queue);
  queue.erase(known.mapped());
  --anonymous_;
  relist(queue);
  // A client that has gone leaves nothing behind.
  if (queue.empty()) clients_.erase(client);
}

void SessionStore::end(Entry& entry) {
  entry.values.clear();
  erase(entry.id);
}

VisitorSession::VisitorSession(SessionStore& store, const Request& request)
    : store_(store), address_(request.REMOTE_HOST), overHttps_(request.origin.starts_with("https://")) {
  const CookieNames names = cookieNames(overHttps_);
  choose(request.cookies(names.id), request.cookies(names.confirmation));
}

VisitorSession::VisitorSession(SessionStore& store, const std::string& id, std::string_view confirmation)
    : store_(store) {
  choose({id}, {std::string(confirmation)});
}

void VisitorSession::choose(const std::vector<std::string>& ids,
                            const std::vector<std::string>& confirmations) {
  std::vector<std::shared_ptr<SessionStore::Entry>> signedIn;
  std::shared_ptr<SessionStore::Entry> anonymous;
  const std::lock_guard lock(store_.mutex_);
  for (const auto& id : ids) {
    auto entry = store_.live(id);
    if (!entry) continue;
    if (entry->account.empty()) {
      anonymous = std::move(entry);
    } else if (std::ranges::find(signedIn, entry) == signedIn.end()) {
      signedIn.push_back(std::move(entry));
    }
  }
  // Were either kept, a page that stored something would replace the visitor's own id, and leave the planted
  // session the only signed-in one on the paths that it was planted for.
  if (signedIn.size() > 1) {
    for (const auto& entry : signedIn) store_.end(*entry);
    return;
  }
  entry_ = signedIn.empty() ? anonymous : signedIn.front();
  if (!entry_) return;
  confirmed_ = std::ranges::find(confirmations, entry_->confirmation) != confirmations.end();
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

Session::Value VisitorSession::setIf(std::string_view key, const Value& expected, Value value) {
  // Without a session every key holds nothing.
  if (!entry_ && (expected != Value() || value == Value())) return {};
  if (!entry_) renew("");
  const std::lock_guard lock(store_.mutex_);
  Value& held = entry_->values[std::string(key)];
  if (held != expected) return held;
  return std::exchange(held, std::move(value));
}

void VisitorSession::renew(std::string_view account) {
  constexpr std::size_t kSecretDigits = 32;
  // A new entry, so that a request that is running under the old id never sees two identities mixed.
  auto renewed = std::make_shared<SessionStore::Entry>();
  renewed->id = randomText(kSecretDigits);
  renewed->confirmation = randomText(kSecretDigits);
  renewed->account = account;
  if (account.empty()) renewed->client = clientOf(address_);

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

void VisitorSession::keepAlive() {
  if (!entry_) return;
  // Every request of every visitor would take the store's one lock a second time here. Timeouts are minutes,
  // so a use within a second of the last one changes nothing that matters.
  if (store_.clock_.steadyNow() - SessionStore::lastUseOf(*entry_) < std::chrono::seconds(1)) return;
  const std::lock_guard lock(store_.mutex_);
  // Unless another request has ended it meanwhile, or moved it to a new id.
  if (store_.live(entry_->id) == entry_) store_.touch(*entry_);
}

void VisitorSession::abandon() {
  if (!entry_) return;
  const std::lock_guard lock(store_.mutex_);
  store_.end(*entry_);
  entry_.reset();
  begunHere_ = false;
}

void VisitorSession::addCookies(Response& response) const {
  if (!begunHere_) return;
  const auto add = [&](const char* name, const std::string& value, const char* sameSite) {
    response.addHeader("Set-Cookie", fmt::format("{}={}; Path=/; {}HttpOnly; SameSite={}", name, value,
                                                 overHttps_ ? "Secure; " : "", sameSite));
  };
  const CookieNames names = cookieNames(overHttps_);
  // Lax, so that a user who follows a link from another site arrives signed in.
  add(names.id, entry_->id, "Lax");
  if (belongsToAccount()) add(names.confirmation, entry_->confirmation, "Strict");
}

}  // namespace vardello
