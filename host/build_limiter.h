#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vardello {

// The one rule for the memory that work takes: a page is built, a form parsed, a row written only while a
// request holds a build, and there are at most `total` builds at once. While one is free, any request takes
// it, so that a single client, or an office behind one address, is served as fast as the machine allows. A
// request that finds none free waits, holding nothing but its connection; each build that ends goes to the
// holder that waits with the fewest builds (a client as `clientOf` names it, or an account whatever
// addresses it uses), and among those to the one that has waited longest. So a holder with many requests
// lets every other holder's through between its own, and a newcomer waits no longer than until the next
// build ends. Beyond `mostWaiting` of its own waiting, a holder's request is refused, which needs nothing of
// a build. Safe across threads.
class BuildLimiter {
 public:
  // A request that waits for a build.
  class Waiter {
   public:
    virtual ~Waiter() = default;
    // Called once its turn has come, without the limiter's lock, on the thread that ended a build: the
    // request holds a build from then on.
    virtual void wake() = 0;

   private:
    friend class BuildLimiter;
    bool waiting_ = false;
  };

  enum class Turn { kNow, kLater, kRefused };

  BuildLimiter(int total, std::size_t mostWaiting) : total_(total), mostWaiting_(mostWaiting) {}
  BuildLimiter(const BuildLimiter&) = delete;
  BuildLimiter& operator=(const BuildLimiter&) = delete;

  // kNow: the request holds a build. kLater: `waiter` is woken when it does; until then it must stay alive or
  // withdraw.
  Turn ask(const std::string& holder, Waiter& waiter);
  // Ends a build that `holder` held.
  void end(const std::string& holder);
  // For a request that goes while it waits. False when its turn had come already: it holds a build then.
  bool withdraw(const std::string& holder, Waiter& waiter);
  // From now on no waiter is woken: for a server that stops, whose connections are going.
  void close();

  int building() const;
  std::size_t waiting() const;
  // How many builds have ended so far.
  std::uint64_t ended() const;

 private:
  struct Holder {
    int building = 0;
    std::deque<Waiter*> waiting;
  };
  // The next waiter whose turn it is, now holding a build; none when nobody may build.
  Waiter* nextTurn();

  const int total_;
  const std::size_t mostWaiting_;
  mutable std::mutex mutex_;
  int building_ = 0;
  std::size_t waiting_ = 0;
  std::uint64_t ended_ = 0;
  bool closed_ = false;
  std::unordered_map<std::string, Holder> holders_;  // only those that build or wait
  std::list<std::string> turns_;                     // the holders that wait, the longest waiting first
};

}  // namespace vardello
