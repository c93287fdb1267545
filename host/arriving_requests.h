#pragma once

#include <microhttpd.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vardello {

// Whether the client of a socket that poll() has just reported on, asked for POLLRDHUP, has closed its end
// with nothing left unread: it can send no more, and will read no answer. One that only stopped sending looks
// the same, and browsers never do so.
bool clientHasLeft(const pollfd& polled);

// The socket of a connection of the daemon's.
int socketOf(MHD_Connection& connection);

// The server's connections, from accept to close, by the client they come from: an IPv4 address, or an IPv6
// /48, as `clientOf` counts them. A client that trickles resets the daemon's time-out, which counts only
// silence; so here each request is given a deadline for its headers and a least rate for its body, and each
// client a share of all connections, whatever they are doing, so that one client cannot take the room of
// everyone else. A connection whose client has gone, and which can therefore never be answered, is closed as
// well, should the daemon have missed it.
//
// An office whose units share one address keeps a connection open for each unit's notifier, idle between its
// polls. So when a client that holds its share opens another connection, its connection that has been idle
// longest is closed to make room, and one is refused only when none is idle. The shares add up to more than
// the server holds, so that a client may use what others leave; and a server that is full accepts nobody at
// all. So once the server is nearly full, each connection that it admits closes one of whoever holds most
// (its own, when that is the newcomer): the one idle longest, or else the oldest. A handful of clients, each
// within its share, therefore leave room for everyone else. An idle connection keeps the
// daemon's time-out, and since the next request cannot be seen until its line is whole, that request is
// closed too when its headers are not there `silence` plus `headers` after the previous answer.
//
// libmicrohttpd's threads report to it, and a thread of its own closes the overdue connections, so it is
// safe across threads. Every request is reported several times, so the connections are spread over shards,
// each with a lock of its own, that the threads do not queue for. It must outlive the daemon that reports to
// it.
class ArrivingRequests {
 public:
  struct Limits {
    std::chrono::seconds silence;  // the daemon's own time-out
    std::chrono::seconds headers;  // from a request's first byte to the end of its headers
    // A body must have come at this rate since its headers, after the headers' allowance again.
    std::uint64_t bodyBytesPerSecond;
    std::size_t perClient;
    std::size_t total;                // that the server holds
    std::vector<std::string> exempt;  // addresses, in canonical form, that hold no share
  };

  explicit ArrivingRequests(Limits limits);
  ArrivingRequests(const ArrivingRequests&) = delete;
  ArrivingRequests& operator=(const ArrivingRequests&) = delete;

  // False when the client holds its share already and none of its connections is idle; when one is, that
  // one is closed, and the new one admitted. Connections accepted at the same moment on other threads may
  // take a client past its share by one each.
  bool admits(const sockaddr& address);

  // What the daemon tells of a connection, in this order; a kept-alive connection repeats the middle three.
  void opened(MHD_Connection& connection);
  void requestBegun(MHD_Connection& connection);  // its line is whole
  // Each call of the request handler: first when the headers are there, then with each piece of the body,
  // and once more with nothing when the body is whole.
  void progressed(MHD_Connection& connection, std::size_t bodyBytes);
  void requestEnded(MHD_Connection& connection);
  void closed(MHD_Connection& connection);

 private:
  using Clock = std::chrono::steady_clock;
  enum class Stage { Arriving, Body, Answering, Idle };
  struct Connection;
  struct Tally {                      // of one client's connections in one shard
    std::list<Connection*> byAge;     // the oldest first
    Connection* idleFirst = nullptr;  // idle longest
    Connection* idleLast = nullptr;
  };
  struct Connection {
    int socket;
    std::string client;
    Tally* tally = nullptr;                // none when exempt, or when it is being closed to make room
    std::list<Connection*>::iterator age;  // in its tally
    Clock::time_point openedAt;
    Stage stage = Stage::Arriving;
    std::optional<Clock::time_point> deadline;
    Clock::time_point idleSince;
    bool seenLeft = false;  // by its client, at the last sweep
    Connection* idleBefore = nullptr;
    Connection* idleAfter = nullptr;
  };

  struct Shard {
    std::mutex mutex;
    std::unordered_map<const MHD_Connection*, Connection> connections;
    std::unordered_map<std::string, Tally> tallies;

    void becomeIdle(Connection& connection, Clock::time_point now);
    void stopIdling(Connection& connection);
    void closeOverdue(Clock::time_point now);
    // `sockets` and `owners` are room for its lists, kept from one sweep to the next.
    void closeLeft(std::vector<pollfd>& sockets, std::vector<Connection*>& owners);
  };

  // Whose share a connection from this address takes; nobody's for a trusted proxy.
  std::optional<std::string> holderOf(const sockaddr& address) const;
  // Closes the client's connection that has been idle longest, or, unless `idleOnly`, its oldest. False when
  // it has none.
  bool closeOneOf(const std::string& client, bool idleOnly);
  void count(const std::string& client, std::ptrdiff_t change);
  // Frees the connection's place in its client's share; under its shard's lock.
  void release(Shard& shard, Connection& connection);
  Shard& shardOf(const MHD_Connection& connection);
  // Changes the connection's entry under its shard's lock; does nothing for one that was never opened here.
  template <class Change>
  void withEntry(MHD_Connection& connection, Change change);

  const Limits limits_;
  std::array<Shard, 16> shards_;
  // Every client's connections, counted whole, so that a connection that arrives finds at once how many its
  // client has and who has most. Taken when a connection opens or closes, never within a request.
  std::atomic<std::size_t> all_ = 0;  // open connections, exempt ones too
  std::mutex countMutex_;
  std::unordered_map<std::string, std::size_t> counts_;
  std::set<std::pair<std::size_t, std::string>> byCount_;  // the largest last
  std::mutex sweeperMutex_;
  std::condition_variable_any sweeping_;
  std::jthread sweeper_;  // last, so that it stops before the rest goes
};

}  // namespace vardello
