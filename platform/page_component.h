// The contract between the host and the plug-in that holds the pages.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/request.h"
#include "platform/response.h"
#include "platform/server.h"
#include "platform/session.h"

namespace vardello {

// The host's objects for one request.
struct ObjectContext {
  const Server& server;
  Session& session;
  Request& request;
  Response& response;
};

// The pages of a site. After `start` it is called on several threads at once.
class PageComponent {
 public:
  virtual ~PageComponent() = default;

  // Makes the site's data ready and returns what the operator should be told, a line each. Throws, with one
  // clear line, when the site cannot run. A new site's first account gets `firstPassword`, or a random one.
  virtual std::vector<std::string> start(const Server& server,
                                         const std::optional<std::string>& firstPassword) = 0;

  // Asked before a request's body has arrived. A file that is not wanted never touches the disk.
  virtual bool wantsUpload(const Request& request, const Session& session) const = 0;

  // Runs the page at the request's path. False when there is none.
  virtual bool serve(const ObjectContext& context) = 0;

  // Lets go of what the pages keep for requests to come and has not been used since the last call, so that
  // the memory of a load that has gone goes back to the system. True when it let go of anything. Called now
  // and then, on any thread.
  virtual bool shed() { return false; }
};

constexpr const char* kPageComponentEntry = "createPageComponent";

}  // namespace vardello

// The plug-in's one exported function. The caller owns the result.
extern "C" __attribute__((visibility("default"))) vardello::PageComponent* createPageComponent();
