#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.h"

namespace vardello {

// The answer to one request. It is buffered whole: nothing is sent before the page has ended.
class Response {
 public:
  enum class Status {
    Ok = 200,
    Found = 302,
    NotModified = 304,
    BadRequest = 400,
    Forbidden = 403,
    NotFound = 404,
    MethodNotAllowed = 405,
    TooLarge = 413,
    MisdirectedRequest = 421,
    InternalError = 500,
    Busy = 503,
    InsufficientStorage = 507,
  };
  using Headers = std::vector<std::pair<std::string, std::string>>;

  // Adds a header. Whatever is not printable ASCII is percent-encoded, so no value can begin another header.
  void addHeader(std::string name, std::string_view value);
  const Headers& headers() const { return headers_; }

  void expireAtOnce() { addHeader("Expires", "Thu, 01 Jan 1970 00:00:00 GMT"); }

  // Drops what was buffered.
  void redirect(std::string_view location);

  // Answer with these bytes, or this file, in place of a page.
  void sendBytes(std::string_view type, std::string bytes);
  void sendFile(std::string_view type, OpenFile opened);

  Status status = Status::Ok;
  std::string contentType = "text/html; charset=gb2312";
  std::string cacheControl = "private, no-cache";  // not no-store: going back must restore a filled form
  std::string body;                                // UTF-8 markup that the host converts, unless `binary`
  bool binary = false;
  std::optional<OpenFile> file;

 private:
  Headers headers_;
};

}  // namespace vardello
