#pragma once

#include <microhttpd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "host/answer_pieces.h"
#include "host/arriving_requests.h"
#include "host/exchange.h"
#include "host/listener.h"
#include "host/site.h"

namespace vardello {

// How long the server waits for a client.
struct ClientPatience {
  // A connection on which nothing moves for so long is closed.
  std::chrono::seconds silence{60};
  // A request whose line and headers are not all there so long after its first byte is closed, however it
  // trickles. A browser on the slowest line sends them, a few kilobytes, in a fraction of this. A body is
  // given as long again, and then must keep up a least rate.
  std::chrono::seconds headers{40};
};

// Serves a site over HTTP, on a pool of threads, for as long as it lives. No thread ever waits for a client.
//
// Each thread has a daemon of its own, whose sockets it waits for itself: libmicrohttpd's own threads, having
// read a full batch of a daemon's events, wait again with the whole timeout before they serve the batch, so
// when just a batch's worth of requests come together, they wait for the next event on that thread, up to
// the minute of silence. Asked only to serve what is ready, a daemon never waits. Nor does a request that
// waits for a build (see BuildLimiter) hold its thread: its connection is suspended, and the thread is roused
// when its turn comes.
class HttpServer {
 public:
  HttpServer(Site& site, Listener listener, ClientPatience patience = {});
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Takes no more requests, and gives those that have begun some time to finish.
  ~HttpServer();

  // How many connections one address may have open, whatever they are doing, an IPv6 address counting with
  // all of its /48; beyond that, its connection idle longest is closed for a new one, or else the new one is.
  // It is an eighth of the connection limit, 2,500 of at most 20,000. An office whose units share one address
  // has their notifiers idle between polls, which make room, and a few requests of each unit in flight, which
  // an eighth holds many times over; while an address that stalls all it may leaves seven eighths of the
  // room to everyone else. Trusted proxies hold no share, since they bound their own clients.
  std::size_t connectionsPerAddress() const;

 private:
  static MHD_Result onAccept(void* self, const sockaddr* address, socklen_t);
  static void onConnection(void* self, MHD_Connection* connection, void**,
                           MHD_ConnectionNotificationCode code);
  static void* onRequestLine(void* self, const char* target, MHD_Connection* connection);
  static MHD_Result onProgress(void* self, MHD_Connection* connection, const char*, const char* method,
                               const char* version, const char* bytes, std::size_t* size, void** exchange);
  static void onCompleted(void* self, MHD_Connection* connection, void** exchange,
                          MHD_RequestTerminationCode);
  // One thread also gives back to the system the memory that a load has left.
  // `rouser` and `waiting` are the daemon's from `rousers_` and `waiting_`.
  void serve(MHD_Daemon& daemon, int rouser, AnswerPieces::Waiting& waiting, bool givesMemoryBack) const;
  void stop();  // ends the threads, then their daemons

  Site& site_;
  std::atomic<bool> stopping_ = false;
  std::atomic<int> running_ = 0;
  const unsigned connectionLimit_;
  ArrivingRequests arriving_;
  // One for each daemon, in the same order, for the answers that its thread sends; they outlast the daemons.
  std::vector<std::unique_ptr<AnswerPieces::Waiting>> waiting_;
  std::vector<MHD_Daemon*> daemons_;
  FileDescriptor halt_;  // readable once the threads are to end
  // One for each daemon, in the same order, readable when a connection of it has been resumed.
  std::vector<FileDescriptor> rousers_;
  const Exchange::Rouse rouse_;
  std::vector<std::jthread> threads_;
};

}  // namespace vardello
