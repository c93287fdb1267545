#pragma once

#include <microhttpd.h>
#include <sys/socket.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vardello {

// The connections whose request is still arriving: accepted, or kept alive and begun on a new request, with
// its line and headers not yet all there. A client that trickles its request resets the daemon's time-out,
// which counts only silence; so here each request is given a deadline for its headers, and each address a
// share of the arriving connections, so that clients that stall cannot take the room of everyone else.
//
// Only arriving connections count. A kept-alive connection that is idle between requests does not: an office
// whose units share one address keeps one for each unit's notifier, and all of them must be served. It keeps
// the daemon's time-out, and since the next request cannot be seen until its line is whole, that request is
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
    std::size_t perAddress;
    std::vector<std::string> exempt;  // addresses, in canonical form, that hold no share
  };

  explicit ArrivingRequests(Limits limits);
  ArrivingRequests(const ArrivingRequests&) = delete;
  ArrivingRequests& operator=(const ArrivingRequests&) = delete;

  // False when the address holds its share already. Connections accepted at the same moment on other
  // threads may take it past its share by one each.
  bool admits(const sockaddr& address) const;

  // What the daemon tells of a connection, in this order; a kept-alive connection repeats the middle three.
  void opened(MHD_Connection& connection);
  void requestBegun(MHD_Connection& connection);  // its line is whole
  void headersArrived(MHD_Connection& connection);
  void requestEnded(MHD_Connection& connection);
  void closed(MHD_Connection& connection);

 private:
  using Clock = std::chrono::steady_clock;
  struct Connection {
    int socket;
    std::string address;  // empty when exempt
    bool arriving = false;
    std::optional<Clock::time_point> deadline;
  };

  struct Shard {
    std::mutex mutex;
    std::unordered_map<const MHD_Connection*, Connection> connections;
    std::unordered_map<std::string, std::size_t> arrivingFrom;  // of this shard's connections

    void arrive(Connection& connection, Clock::time_point deadline);
    void stopArriving(Connection& connection);
    void closeOverdue(Clock::time_point now);
  };

  Shard& shardOf(const MHD_Connection& connection);
  // Changes the connection's entry under its shard's lock; does nothing for one that was never opened here.
  template <class Change>
  void withEntry(MHD_Connection& connection, Change change);

  const Limits limits_;
  mutable std::array<Shard, 16> shards_;
  std::mutex sweeperMutex_;
  std::condition_variable_any sweeping_;
  std::jthread sweeper_;  // last, so that it stops before the rest goes
};

}  // namespace vardello
