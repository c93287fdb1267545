#pragma once

#include <microhttpd.h>

#include <atomic>
#include <chrono>

#include "host/listener.h"
#include "host/site.h"

namespace vardello {

// Serves a site over HTTP, on a pool of threads, for as long as it lives. No thread ever waits for a client.
class HttpServer {
 public:
  // A connection on which nothing moves for `patience` is closed.
  HttpServer(Site& site, Listener listener, std::chrono::seconds patience = std::chrono::seconds(60));
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Takes no more requests, and gives those that have begun some time to finish.
  ~HttpServer();

 private:
  static void* onRequestLine(void* self, const char* target, MHD_Connection* connection);
  static MHD_Result onProgress(void* self, MHD_Connection*, const char*, const char* method, const char*,
                               const char* bytes, std::size_t* size, void** exchange);
  static void onCompleted(void* self, MHD_Connection*, void** exchange, MHD_RequestTerminationCode);

  Site& site_;
  std::atomic<bool> stopping_ = false;
  std::atomic<int> running_ = 0;
  MHD_Daemon* daemon_ = nullptr;
};

}  // namespace vardello
