#include "host/http_server.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <malloc.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <thread>

#include "host/client_address.h"
#include "host/exchange.h"
#include "host/processors.h"

namespace vardello {
namespace {

// Holds a request's line and headers, and so bounds them; every open connection costs this much.
constexpr std::size_t kConnectionMemory = 24576;
constexpr auto kTimeToFinish = std::chrono::seconds(20);
constexpr unsigned kAddressShare = 8;  // see connectionsPerAddress()

// libmicrohttpd keeps a request's line and headers in the connection's memory, with a record of each header,
// cookie and trailer, and a copy of the cookies; and builds the head of the answer in what is left. A head
// that does not fit it closes the connection unanswered, after the page has run. So a request that leaves
// less than this is answered by `answerWithoutRoom` before any page runs for it.
constexpr std::size_t kAnswerHeadBytes = 1024;  // a redirect with both cookies takes about half
constexpr std::size_t kRecordBytes = 64;        // more than a record takes, with its alignment

bool leavesRoomToAnswer(MHD_Connection& connection) {
  const auto sum = [](void* bytes, MHD_ValueKind, const char* name, const char* value) {
    // With ": " and the line's end.
    *static_cast<std::size_t*>(bytes) += std::strlen(name) + std::strlen(value != nullptr ? value : "") + 4;
    return MHD_YES;
  };
  const auto count = [&](MHD_ValueKind kind) {
    return static_cast<std::size_t>(MHD_get_connection_values(&connection, kind, nullptr, nullptr));
  };
  const auto* const head = MHD_get_connection_info(&connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
  const char* const cookies = MHD_lookup_connection_value(&connection, MHD_HEADER_KIND, "Cookie");
  std::size_t taken =
      (head != nullptr ? head->header_size : 0) + (cookies != nullptr ? std::strlen(cookies) + 1 : 0);
  MHD_get_connection_values(&connection, MHD_FOOTER_KIND, sum, &taken);
  taken += (count(MHD_HEADER_KIND) + count(MHD_COOKIE_KIND) + count(MHD_FOOTER_KIND)) * kRecordBytes;
  return taken + kAnswerHeadBytes <= kConnectionMemory;
}

// Sent past the daemon, since there is no memory left to build an answer in; the daemon then closes the
// connection.
MHD_Result answerWithoutRoom(MHD_Connection& connection) {
  constexpr std::string_view kAnswer =
      "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  ::send(socketOf(connection), kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  return MHD_NO;
}

// The allocator keeps what work has let go, for work to come, and the pages keep documents' bodies for
// readers to come. Every so many milliseconds, while no build runs, one thread has the pages let go of what
// nobody has asked for since its last look, and gives back to the system what that and the builds since have
// let go. It waits between looks as it would otherwise, so no thread runs for it meanwhile.
constexpr int kMemoryLook = 10'000;

// The pages let go first of what they keep and nobody has asked for since the last look.
std::uint64_t giveMemoryBack(Site& site, std::uint64_t trimmedAfter) {
  if (site.builds.building() > 0) return trimmedAfter;
  const bool shed = site.pages.shed();
  const std::uint64_t ended = site.builds.ended();
  if (ended == trimmedAfter && !shed) return trimmedAfter;
  malloc_trim(0);
  return ended;
}

// A body must come at least this fast: a fifth of the 10 kB a second of a poor line, which a form must get
// through.
constexpr std::uint64_t kLeastBodyBytesPerSecond = 2048;

// Every unit's notifier keeps a connection, so the usual limit of 1024 open files would be met soon. A
// connection may hold a second file besides its socket: the one being sent, or an upload's draft. So there
// are two descriptors for each, and some over for the database, the log and the daemon's own, lest a file
// fail to open before the daemon refuses a connection.
unsigned makeRoomForConnections() {
  constexpr rlim_t kMostConnections = 20'000;
  constexpr rlim_t kSpareFiles = 256;
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  getrlimit(RLIMIT_NOFILE, &files);
  const rlim_t spare = std::min(kSpareFiles, files.rlim_cur / 2);
  return static_cast<unsigned>(std::min(kMostConnections, (files.rlim_cur - spare) / 2));
}

}  // namespace

HttpServer::HttpServer(Site& site, Listener listener, ClientPatience patience)
    : site_(site),
      connectionLimit_(makeRoomForConnections()),
      arriving_({.silence = patience.silence,
                 .headers = patience.headers,
                 .bodyBytesPerSecond = kLeastBodyBytesPerSecond,
                 .perClient = connectionsPerAddress(),
                 .total = connectionLimit_,
                 .exempt = site.server.settings.ProxyAddresses}),
      rouse_([this](MHD_Connection& connection) {
        const auto* const info = MHD_get_connection_info(&connection, MHD_CONNECTION_INFO_DAEMON);
        const auto found = std::ranges::find(daemons_, info->daemon);
        const std::uint64_t one = 1;
        if (found != daemons_.end() &&
            ::write(rousers_[found - daemons_.begin()].get(), &one, sizeof one) != sizeof one) {
          std::abort();
        }
      }) {
  // A thread for each processor that the server may use, and no more, since more would only take turns on
  // them; but four even on a small machine, since a thread that waits for the disk serves nobody.
  const unsigned threads = std::clamp(usableProcessors(), 4U, 16U);
  halt_ = FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!halt_) throw std::runtime_error("cannot start the HTTP server");
  // The daemons share the listening socket, each with a descriptor of its own, and the connection limit.
  const FileDescriptor listening = std::move(listener.socket);
  for (unsigned i = 0; i < threads; ++i) {
    const unsigned limit = connectionLimit_ / threads + (i < connectionLimit_ % threads ? 1 : 0);
    const int socket = ::fcntl(listening.get(), F_DUPFD_CLOEXEC, 0);
    // clang-format off
    MHD_Daemon* const daemon = socket < 0 ? nullptr : MHD_start_daemon(MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, 0, onAccept, this,
        onProgress, this,
        MHD_OPTION_LISTEN_SOCKET, socket,
        MHD_OPTION_CONNECTION_LIMIT, limit,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory,
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(patience.silence.count()),
        MHD_OPTION_NOTIFY_CONNECTION, onConnection, this,
        MHD_OPTION_URI_LOG_CALLBACK, onRequestLine, this,
        MHD_OPTION_NOTIFY_COMPLETED, onCompleted, this,
        MHD_OPTION_SIGPIPE_HANDLED_BY_APP, 1,
        MHD_OPTION_END);
    // clang-format on
    if (daemon == nullptr) {
      stop();
      throw std::runtime_error("cannot start the HTTP server");
    }
    daemons_.push_back(daemon);
    waiting_.push_back(std::make_unique<AnswerPieces::Waiting>([this](const Failure& failure) {
      site_.server.log.record(EventLog::Cause::kServer, "",
                              fmt::format("answer dropped: {}", failure.what()));
    }));
    rousers_.emplace_back(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!rousers_.back()) {
      stop();
      throw std::runtime_error("cannot start the HTTP server");
    }
  }
  try {
    for (std::size_t i = 0; i < daemons_.size(); ++i) {
      threads_.emplace_back([this, i] { serve(*daemons_[i], rousers_[i].get(), *waiting_[i], i == 0); });
    }
  } catch (...) {
    stop();
    throw;
  }
}

HttpServer::~HttpServer() {
  stopping_ = true;
  const auto deadline = std::chrono::steady_clock::now() + kTimeToFinish;
  while (running_ > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop();
}

void HttpServer::stop() {
  // A request that waits for a build is suspended, and its daemon ends it; none is to be resumed meanwhile.
  site_.builds.close();
  const std::uint64_t one = 1;
  if (::write(halt_.get(), &one, sizeof one) != sizeof one) std::abort();
  threads_.clear();  // joins them
  for (MHD_Daemon* const daemon : daemons_) MHD_stop_daemon(daemon);
  daemons_.clear();
}

void HttpServer::serve(MHD_Daemon& daemon, int rouser, AnswerPieces::Waiting& waiting,
                       bool givesMemoryBack) const {
  waiting.serveOnThisThread();
  // The daemon sends as if SIGPIPE were not there, which this makes so for the thread where it runs.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

  std::array<pollfd, 3> waits{{
      {.fd = MHD_get_daemon_info(&daemon, MHD_DAEMON_INFO_EPOLL_FD)->epoll_fd, .events = POLLIN},
      {.fd = halt_.get(), .events = POLLIN},
      {.fd = rouser, .events = POLLIN},
  }};
  const auto connections = [&] {
    return MHD_get_daemon_info(&daemon, MHD_DAEMON_INFO_CURRENT_CONNECTIONS)->num_connections;
  };
  auto lastLook = std::chrono::steady_clock::now();
  std::uint64_t trimmedAfter = 0;                                // builds ended
  std::optional<std::chrono::steady_clock::time_point> moveDue;  // of the answers waiting in memory
  while (true) {
    // No later than the next connection's deadline, and at once while some have more ready than was served.
    MHD_UNSIGNED_LONG_LONG due = 0;
    int timeout = MHD_get_timeout(&daemon, &due) == MHD_YES
                      ? static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(due, INT_MAX))
                      : -1;
    if (givesMemoryBack) timeout = timeout < 0 ? kMemoryLook : std::min(timeout, kMemoryLook);
    if (moveDue) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(*moveDue - std::chrono::steady_clock::now());
      const int wait = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
      timeout = timeout < 0 ? wait : std::min(timeout, wait);
    }
    ::poll(waits.data(), waits.size(), timeout);
    if (waits[1].revents != 0) break;
    std::uint64_t resumed = 0;
    if (waits[2].revents != 0 && ::read(rouser, &resumed, sizeof resumed) < 0) resumed = 0;
    if (givesMemoryBack &&
        std::chrono::steady_clock::now() - lastLook >= std::chrono::milliseconds(kMemoryLook)) {
      lastLook = std::chrono::steady_clock::now();
      trimmedAfter = giveMemoryBack(site_, trimmedAfter);
    }
    // A daemon that was full listens again only when it next runs after one of its connections has closed;
    // until then, with none left, it would wait on no socket at all. So it runs until a run closes none.
    unsigned before = 0;
    do {
      before = connections();
      MHD_run(&daemon);
    } while (connections() < before);
    moveDue = waiting.moveOverdue(std::chrono::steady_clock::now());
  }
}

std::size_t HttpServer::connectionsPerAddress() const { return connectionLimit_ / kAddressShare; }

MHD_Result HttpServer::onAccept(void* self, const sockaddr* address, socklen_t) {
  return static_cast<HttpServer*>(self)->arriving_.admits(*address) ? MHD_YES : MHD_NO;
}

void HttpServer::onConnection(void* self, MHD_Connection* connection, void**,
                              MHD_ConnectionNotificationCode code) {
  auto& arriving = static_cast<HttpServer*>(self)->arriving_;
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    arriving.opened(*connection);
  } else {
    arriving.closed(*connection);
  }
}

// Only here is the target seen as it was sent; libmicrohttpd's own decoding knows neither GBK nor `%u`.
//
// Once this returns, the daemon parses the query again, into the connection's memory, where no page reads it.
// A few hundred fields fill that memory, and the daemon then neither answers nor reads on, until the
// connection times out. So the daemon's query is cut short here, which leaves it no field to store: `target`
// lies in the daemon's own buffer of the request line, and the exchange has read its copy already.
void* HttpServer::onRequestLine(void* self, const char* target, MHD_Connection* connection) {
  auto& server = *static_cast<HttpServer*>(self);
  server.arriving_.requestBegun(*connection);
  if (target == nullptr) return nullptr;
  Exchange* const exchange =
      server.stopping_ ? nullptr : new Exchange(server.site_, *connection, target, server.rouse_);
  if (exchange != nullptr) ++server.running_;
  if (char* const query = std::strchr(const_cast<char*>(target), '?')) query[1] = '\0';
  return exchange;
}

// First called when the headers are all there.
MHD_Result HttpServer::onProgress(void* self, MHD_Connection* connection, const char*, const char* method,
                                  const char* version, const char* bytes, std::size_t* size,
                                  void** exchange) {
  static_cast<HttpServer*>(self)->arriving_.progressed(*connection, *size);
  if (*exchange == nullptr) return MHD_NO;
  // The first call and the last, when a page may be about to run.
  if (*size == 0 && !leavesRoomToAnswer(*connection)) return answerWithoutRoom(*connection);
  auto& request = *static_cast<Exchange*>(*exchange);
  try {
    if (!request.proceed(method, version, {bytes, std::exchange(*size, 0)})) return MHD_NO;
  } catch (const std::exception& error) {
    // Nothing that a client sends is to throw here: this is the server's own fault.
    const auto* const peer = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    static_cast<HttpServer*>(self)->site_.server.log.record(EventLog::Cause::kServer,
                                                            clientOf(addressText(*peer->client_addr)),
                                                            fmt::format("request dropped: {}", error.what()));
    return MHD_NO;
  }
  return MHD_YES;
}

void HttpServer::onCompleted(void* self, MHD_Connection* connection, void** exchange,
                             MHD_RequestTerminationCode) {
  static_cast<HttpServer*>(self)->arriving_.requestEnded(*connection);
  if (*exchange == nullptr) return;
  delete static_cast<Exchange*>(std::exchange(*exchange, nullptr));
  --static_cast<HttpServer*>(self)->running_;
}

}  // namespace vardello
