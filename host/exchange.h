#pragma once

#include <microhttpd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "host/build_limiter.h"
#include "host/request_body.h"
#include "host/site.h"

namespace vardello {

// One request, from its first line to its answer.
class Exchange final : public BuildLimiter::Waiter {
 public:
  // Rouses the thread whose daemon runs a connection that has been resumed.
  using Rouse = std::function<void(MHD_Connection&)>;

  // `target` is the path and query string as they were sent.
  Exchange(Site& site, MHD_Connection& connection, std::string target, const Rouse& rouse)
      : site_(site), connection_(connection), target_(std::move(target)), rouse_(rouse) {}
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange() override;

  // Called when the headers have arrived, then with each piece of the body, then once with nothing. False
  // when the connection is to be closed.
  bool proceed(std::string_view method, std::string_view version, std::string_view bytes);

 private:
  bool begin(std::string_view method, std::string_view version);
  // For the body of a request that takes none. False when the connection is to be closed.
  bool passOver(std::size_t bytes);
  bool readTarget();
  void readHeaders();
  // Whose share of the disk and of the builds the request takes: the client's, or an account's whatever
  // addresses it uses, so that signing in from many does not multiply its share.
  std::string holder() const;
  // Once the body is whole: reads it and answers when a build is free, or else waits for one with the
  // connection suspended.
  bool build();
  void wake() override;
  void resume();
  bool answer();
  // A refusal is small and needs no build, since it may be for the want of one.
  bool refuse(Response::Status status);
  bool send(Response response);

  Site& site_;
  MHD_Connection& connection_;
  const std::string target_;
  const Rouse& rouse_;
  Request request_;
  std::string client_;  // as `clientOf` names it; none for a trusted proxy
  std::optional<VisitorSession> session_;
  std::optional<RequestBody> body_;
  std::uint64_t passedOver_ = 0;  // of a body that no page reads
  enum class Build { kNone, kWaiting, kHeld } build_ = Build::kNone;
  std::string builder_;  // the holder that `build_` is asked for
  // Whichever of the two comes second resumes the connection: its suspension, or its turn.
  static constexpr int kSuspended = 1;
  static constexpr int kWoken = 2;
  std::atomic<int> waited_ = 0;
  bool answered_ = false;
};

}  // namespace vardello
