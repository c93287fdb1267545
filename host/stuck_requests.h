#pragma once

#include <microhttpd.h>

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vardello {

// Sends a short answer straight to a connection's socket, past libmicrohttpd, for a request that it can no
// longer answer itself. Nothing else may be under way on the socket.
void answerPastTheDaemon(int socket, std::string_view answer);

// The requests on one server thread whose bodies libmicrohttpd may stop reading without ending them.
//
// The daemon reads a body of unknown length, such as a chunked one, through its own parser, which holds
// the line before each chunk in the connection's memory. A line that fills that memory (a chunk's size with
// thousands of leading zeros, or an extension that never ends) leaves the daemon neither reading the
// connection, nor answering it, nor closing it when its client goes; yet it counts the connection as
// having work ready, so that the thread that runs it would run again at once, for ever. Nothing that the
// daemon tells says which connection that is. The kernel does: at every run, the daemon reads each
// connection that it counts as ready, so one whose bytes read stand still over a run while further bytes,
// or its client's end, were waiting for it is stuck. A stuck one whose client has sent no further byte
// looks like a pause of the client's, and is taken for stuck once nothing has moved on it for a second
// while its thread is kept running.
//
// A stuck request is answered 400 and its connection shut down, which the daemon then closes. Used by the
// thread that runs the daemon only, from its callbacks and between its runs.
class StuckRequests {
 public:
  // From the daemon's call when a request's headers are there: the request is watched if the daemon is to
  // read a body of unknown length for it, and has no answer yet.
  void watch(MHD_Connection& connection);
  // When the request's body is whole, or the request has ended.
  void forget(const MHD_Connection& connection);

  bool watches() const { return !watched_.empty(); }

  // After a run of the daemon that it asked for at once, no new event having come. `keptRunning` when such
  // runs have come one after another for a while, rather than once. True when the daemon has read on for
  // a request that it watches, which is then getting on.
  bool check(bool keptRunning);

 private:
  using Clock = std::chrono::steady_clock;
  struct Read {               // what the kernel tells of a socket
    std::uint64_t bytes = 0;  // that the daemon has taken
    bool waiting = false;     // bytes, or the client's end, that it has not taken
  };
  struct Watched {
    MHD_Connection* connection;
    int socket;
    Read read;
    bool measured = false;
    Clock::time_point since;  // when `read.bytes` last moved
  };

  static Read measure(int socket);

  std::vector<Watched> watched_;  // a few at most: no browser sends a body of unknown length
};

}  // namespace vardello
