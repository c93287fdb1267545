#pragma once

#include <microhttpd.h>

#include <optional>
#include <string>

#include "host/request_body.h"
#include "host/site.h"

namespace vardello {

// One request, from its first line to its answer.
class Exchange {
 public:
  // `target` is the path and query string as they were sent.
  Exchange(Site& site, MHD_Connection& connection, std::string target)
      : site_(site), connection_(connection), target_(std::move(target)) {}

  // Called when the headers have arrived, then with each piece of the body, then once with nothing. False
  // when the connection is to be closed.
  bool proceed(std::string_view method, std::string_view version, std::string_view bytes);

 private:
  bool begin(std::string_view method, std::string_view version);
  bool readTarget();
  void readHeaders();
  // Whose share the request's memory and its large page take: the client's, or an account's whatever
  // addresses it uses, so that signing in from many does not multiply its share.
  std::string holder() const;
  MemoryBudget& memory() const;
  bool answer();
  // A refusal is small and holds nothing of the memory budget, since it may be for the want of it.
  bool refuse(Response::Status status);
  bool send(Response response, bool charged);

  Site& site_;
  MHD_Connection& connection_;
  const std::string target_;
  Request request_;
  std::string client_;  // as `clientOf` names it; none for a trusted proxy
  std::optional<VisitorSession> session_;
  std::optional<RequestBody> body_;
  bool answered_ = false;
  std::string answerBytes_;  // libmicrohttpd sends from here
  std::optional<MemoryBudget::Share> answerMemory_;
};

}  // namespace vardello
