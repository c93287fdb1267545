#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>

#include "platform/request.h"
#include "platform/response.h"

namespace vardello {

// The site's pictures, scripts and sounds. The folder is listed once, and a request only ever picks from that
// list, so no path can lead out of it. Files of a kind without a content type are not served. Safe across
// threads.
class StaticSite {
 public:
  explicit StaticSite(const std::filesystem::path& folder);

  // False when the request names no file of the site.
  bool serve(const Request& request, Response& response) const;

 private:
  std::unordered_map<std::string, std::filesystem::path> files_;  // by site path in lower case
};

}  // namespace vardello
