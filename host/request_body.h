#pragma once

#include <microhttpd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/body_disk.h"
#include "host/spill.h"
#include "platform/request.h"
#include "platform/response.h"

namespace vardello {

struct BodyLimits {
  std::uint64_t formBytes;                            // of all the form's fields together
  std::uint64_t fileBytes;                            // of a file
  std::optional<std::filesystem::path> uploadFolder;  // without one, files are passed over
};

// Reads a request's body, as it arrives, into the request's form fields and upload.
//
// A body waits on its client, which may be slow or stall, so it holds no more than a small buffer of memory:
// a form's fields beyond it wait in a file of their own, an upload in its draft, and are read back when the
// body is whole. Before any of it is read, the body claims from `disk` what it may keep there.
class RequestBody {
 public:
  static constexpr std::size_t kBufferBytes = 16 << 10;

  // `holder` is whose share of `disk` it claims; `spillFolder` is where its fields go beyond the buffer.
  RequestBody(MHD_Connection& connection, Request& request, BodyLimits limits, BodyDisk& disk,
              const std::string& holder, const std::filesystem::path& spillFolder);

  void add(std::string_view bytes);
  void finish();

  // Set as soon as it is clear that no page can be run for this request.
  std::optional<Response::Status> refusal() const { return refusal_; }

  // Whether a body refused before it has come is to be refused at once, rather than read and thrown away
  // first. A client that sends a body may read no answer before it has sent it all: a proxy such as nginx
  // shows its own error page in place of the site's when the server answers and closes first. So a body
  // that is too large is read to its end, unless its length is runaway, or its client waits for leave to
  // send it. Any other refusal comes at once, since it must come even when the body never does.
  bool isRefusedAtOnce() const;

  // Whether the client keeps sending far beyond what could be accepted.
  bool isRunaway() const { return received_ > runawayBytes() && refusal_; }

 private:
  std::uint64_t runawayBytes() const { return 2 * (limits_.formBytes + limits_.fileBytes); }
  static MHD_Result onPart(void* self, MHD_ValueKind, const char* name, const char* fileName, const char*,
                           const char*, const char* data, std::uint64_t offset, std::size_t size);
  void addToField(std::string_view name, bool begins, std::string_view bytes);
  void addToFile(std::string_view fileName, bool begins, std::string_view bytes);
  void keep(std::string_view bytes);
  std::uint64_t mostBytes() const;
  std::uint64_t mostKept() const;  // in the spill and the draft

  Request& request_;
  const BodyLimits limits_;
  std::optional<Response::Status> refusal_;
  std::uint64_t announced_;  // in Content-Length
  bool waitsForLeave_;       // to send the body, with "Expect: 100-continue"
  std::uint64_t most_ = 0;   // of the body, from `mostBytes`
  std::uint64_t received_ = 0;
  Spill kept_;  // a form's body, or a multipart form's values one after another
  struct Part {
    std::string name;  // not yet decoded
    std::uint64_t at;  // in `kept_`
    std::uint64_t size = 0;
  };
  std::vector<Part> parts_;      // the fields of a multipart form
  std::uint64_t formBytes_ = 0;  // their names and values
  int files_ = 0;
  std::optional<BodyDisk::Claim> disk_;
  // Last, since destroying it may still hand over a part.
  std::unique_ptr<MHD_PostProcessor, MHD_Result (*)(MHD_PostProcessor*)> multipart_{
      nullptr, MHD_destroy_post_processor};
};

}  // namespace vardello
