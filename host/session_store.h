#pragma once

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/request.h"
#include "platform/response.h"
#include "platform/session.h"

namespace vardello {

// All live sessions, in memory. Safe across threads.
//
// Each account has room for a fixed number of sessions, and so has each client (as `clientOf` counts them)
// for the sessions that it begins before signing in; beyond it their own least recently used one ends.
// Anonymous sessions together have a fixed room as well, and when it is full the client that holds most
// loses its oldest. So memory is bounded, nobody can crowd out anybody who has signed in, and a client that
// begins sessions as fast as it can ends only its own: a visitor elsewhere keeps the picture code that they
// are reading.
class SessionStore {
 public:
  static constexpr std::size_t kMostAnonymous = 20'000;
  // An eighth, as of the connections: an office behind one address has far fewer units signing in at once.
  static constexpr std::size_t kMostAnonymousPerClient = kMostAnonymous / 8;
  static constexpr std::size_t kMostPerAccount = 1'000;

  SessionStore(const Clock& clock, std::chrono::minutes timeout) : clock_(clock), timeout_(timeout) {}

  bool anyHolds(std::string_view key, std::string_view text) const;

 private:
  friend class VisitorSession;
  struct Entry;
  using Queue = std::list<std::shared_ptr<Entry>>;  // least recently used first

  struct Entry {
    std::string id;
    std::string confirmation;  // the second cookie
    std::string account;       // empty while anonymous
    std::string client;        // that began it, while anonymous
    std::chrono::minutes timeout;
    // Written under the mutex, and also read without it by `VisitorSession::keepAlive`.
    std::atomic<std::chrono::steady_clock::rep> lastUse = 0;
    std::map<std::string, Session::Value, std::less<>> values;
  };

  // These are called with the mutex held.
  std::shared_ptr<Entry> live(const std::string& id);  // nothing once it has expired
  void touch(Entry& entry);
  void insert(const std::shared_ptr<Entry>& entry);
  void erase(const std::string& id);
  void end(Entry& entry);  // also for the requests that still hold it
  bool hasExpired(const Entry& entry) const;
  static std::chrono::steady_clock::time_point lastUseOf(const Entry& entry);
  Queue& queueOf(const Entry& entry);
  // Around a change in the size of a client's queue, which keeps `bySize_` in order.
  void unlist(Queue& queue);
  void relist(Queue& queue);

  const Clock& clock_;
  const std::chrono::minutes timeout_;
  mutable std::mutex mutex_;                         // guards the members below, and every entry
  std::unordered_map<std::string, Queue> accounts_;  // by account
  std::unordered_map<std::string, Queue> clients_;   // of anonymous sessions, by client; none empty
  std::set<std::pair<std::size_t, Queue*>> bySize_;  // the clients' queues, the longest last
  std::size_t anonymous_ = 0;
  std::unordered_map<std::string, Queue::iterator> byId_;
};

// The session of one request, found by its cookies.
//
// A browser sends every cookie of a name whose domain and path fit, and a sister host name can give it
// cookies for the whole domain; those come first, for a longer path or as the older ones. So every value is
// read, and the ids that name live sessions decide: one signed-in session is the visitor's own, and its
// confirmation may be any of those sent; two of them make the request anonymous and end both, since one was
// planted and nothing tells which. Without a signed-in one, the last live anonymous session is taken.
//
// Over HTTPS only cookies with the "__Host-" prefix are read and set. A browser takes those only from this
// very host, sent securely for the whole site, so no other host can plant them.
class VisitorSession final : public Session {
 public:
  static constexpr const char* kIdCookie = "VardelloSession";
  static constexpr const char* kConfirmationCookie = "VardelloConfirm";
  static constexpr const char* kSecureIdCookie = "__Host-VardelloSession";
  static constexpr const char* kSecureConfirmationCookie = "__Host-VardelloConfirm";

  VisitorSession(SessionStore& store, const Request& request);

  // The session of a plain HTTP request with one cookie of each name. An id that the store did not issue, or
  // that has expired, gives a visitor without a session.
  VisitorSession(SessionStore& store, const std::string& id, std::string_view confirmation);

  Value get(std::string_view key) const override;
  Value set(std::string_view key, Value value) override;
  Value setIf(std::string_view key, const Value& expected, Value value) override;
  void renew(std::string_view account) override;
  void setTimeout(std::chrono::minutes timeout) override;
  void keepAlive() override;
  void abandon() override;
  bool isConfirmed() const override { return confirmed_; }

  bool belongsToAccount() const { return entry_ && !entry_->account.empty(); }
  // Empty while anonymous.
  std::string account() const { return entry_ ? entry_->account : ""; }

  // Hands the visitor the cookies of a session that this request began.
  void addCookies(Response& response) const;

 private:
  // Takes the session that the cookies' values name, by the rule above.
  void choose(const std::vector<std::string>& ids, const std::vector<std::string>& confirmations);

  SessionStore& store_;
  std::string address_;  // of the request's client, whose share an anonymous session that it begins takes
  bool overHttps_ = false;
  std::shared_ptr<SessionStore::Entry> entry_;  // stays readable here even when the store lets go of it
  bool confirmed_ = false;
  bool begunHere_ = false;
};

}  // namespace vardello
