#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.h"

namespace vardello {

// Thrown when nobody is left to read the answer that a page builds. Like the end-page signal it is no
// `std::exception`, so that no routine of the page reports it; it leaves the page, undoing what was not
// committed, and the host sends nothing.
struct AnswerStopped {};

// How the host stops a page whose client has gone, rather than build an answer that nobody will read. What
// building takes is bounded by the builds at once, not here. Used on the page's thread only.
class AnswerRoom {
 public:
  virtual ~AnswerRoom() = default;

  // Called before the body's capacity grows to `bytes`. Throws `AnswerStopped` when the client has gone.
  virtual void hold(std::size_t bytes) = 0;
};

// Markup that the answers of many requests show alike, such as a document's filtered body. It is made once
// and shared, read-only, by every answer that shows it, so that many readers of a large document hold one
// copy of it between them. The host turns it into the wire's form once as well, the first time that it sends
// it, and keeps that beside it. Safe across threads once made.
class SharedMarkup {
 public:
  explicit SharedMarkup(std::string markup) : markup_(std::move(markup)) {}
  SharedMarkup(const SharedMarkup&) = delete;
  SharedMarkup& operator=(const SharedMarkup&) = delete;

  const std::string& markup() const { return markup_; }

  // The markup as `encode` puts it on the wire. The first caller encodes it; any other waits for that and
  // gets the same bytes. Every caller must pass the same function.
  template <typename Encode>
  const std::string& wire(Encode&& encode) const {
    std::call_once(encoded_, [&] { wire_ = encode(std::string_view(markup_)); });
    return wire_;
  }

 private:
  const std::string markup_;
  mutable std::once_flag encoded_;
  mutable std::string wire_;
};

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
    LengthRequired = 411,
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

  // Lets pages of any site show this answer in a frame. No other answer may be framed but by the site's own
  // pages: a page of another origin could lay one, signed in and all but transparent, under the visitor's
  // pointer, and have them click in it unawares.
  void letOtherSitesFrame();

  // Drops what was buffered.
  void redirect(std::string_view location);
  void clearBody() {
    body.clear();
    shared.clear();
  }

  // Adds to the body.
  void append(std::string_view bytes) {
    if (bytes.size() > body.capacity() - body.size()) reserve(bytes.size());
    body.append(bytes);
  }
  // Adds shared markup at the body's end as it stands, without copying it: the host sends it there, between
  // what was appended before and what is appended after. Not for a binary body.
  void appendShared(std::shared_ptr<const SharedMarkup> markup) {
    shared.push_back({body.size(), std::move(markup)});
  }
  struct SharedPart {
    std::size_t at;  // the offset in `body` before which it is sent
    std::shared_ptr<const SharedMarkup> markup;
  };

  // Makes room in the body for `more` bytes beyond what it holds, and some to spare unless it is empty. The
  // room is asked first, whenever the capacity must grow.
  void reserve(std::size_t more);

  // Answer with these bytes, or this file, in place of a page.
  void sendBytes(std::string_view type, std::string bytes);
  void sendFile(std::string_view type, OpenFile opened);

  Status status = Status::Ok;
  std::string contentType = "text/html; charset=gb2312";
  std::string cacheControl = "private, no-cache";  // not no-store: going back must restore a filled form
  std::string body;                                // UTF-8 markup that the host converts, unless `binary`
  std::vector<SharedPart> shared;                  // spliced into `body`, in order of `at`
  bool binary = false;
  std::optional<OpenFile> file;
  AnswerRoom* room = nullptr;  // without one, the page is built to its end

 private:
  // The policy's frame-ancestors is checked against every frame around the answer; a browser that does not
  // know it reads the older header.
  static constexpr std::pair<std::string_view, std::string_view> kFramedByOwnPagesOnly[] = {
      {"X-Frame-Options", "SAMEORIGIN"}, {"Content-Security-Policy", "frame-ancestors 'self'"}};
  Headers headers_{std::begin(kFramedByOwnPagesOnly), std::end(kFramedByOwnPagesOnly)};
};

}  // namespace vardello
