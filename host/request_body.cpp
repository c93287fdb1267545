#include "host/request_body.h"

#include <limits>

#include "host/charset.h"
#include "platform/text.h"

namespace vardello {
namespace {

// The multipart parser buffers only a part's headers and what may be the start of a boundary; the values
// themselves it hands over as they come.
constexpr std::size_t kMultipartBufferBytes = 4096;

bool hasContentType(const Request& request, std::string_view type) {
  return lowerCase(request.header("Content-Type")).starts_with(type);
}

}  // namespace

RequestBody::RequestBody(MHD_Connection& connection, Request& request, BodyLimits limits, BodyDisk& disk,
                         const std::string& holder, const std::filesystem::path& spillFolder)
    : request_(request),
      limits_(std::move(limits)),
      announced_(std::max<std::int64_t>(parseInteger(request.header("Content-Length")).value_or(0), 0)),
      waitsForLeave_(equalIgnoringCase(request.header("Expect"), "100-continue")),
      kept_(spillFolder, kBufferBytes) {
  if (hasContentType(request, "multipart/form-data")) {
    multipart_.reset(MHD_create_post_processor(&connection, kMultipartBufferBytes, onPart, this));
    if (!multipart_) refusal_ = Response::Status::BadRequest;
  }
  most_ = mostBytes();
  if (announced_ > most_) refusal_ = Response::Status::TooLarge;
  // A body that fits in the buffer stays in memory.
  if (!refusal_ && announced_ > kBufferBytes) {
    disk_ = disk.claim(holder, std::min(announced_, mostKept()));
    if (!disk_) refusal_ = Response::Status::Busy;
  }
  // Whatever of a refused body still comes is thrown away, and holds nothing.
  if (refusal_) multipart_.reset();
}

bool RequestBody::isRefusedAtOnce() const {
  return refusal_ &&
         (refusal_ != Response::Status::TooLarge || waitsForLeave_ || announced_ > runawayBytes());
}

std::uint64_t RequestBody::mostBytes() const {
  if (!multipart_) return limits_.formBytes;
  // A browser shows no answer until it has sent everything. So a wanted file is read to its end however large
  // it is, and the page can say why it was refused.
  return limits_.uploadFolder ? std::numeric_limits<std::uint64_t>::max()
                              : limits_.formBytes + limits_.fileBytes;
}

std::uint64_t RequestBody::mostKept() const {
  return limits_.formBytes + (multipart_ && limits_.uploadFolder ? limits_.fileBytes : 0);
}

void RequestBody::keep(std::string_view bytes) {
  try {
    kept_.append(bytes);
  } catch (const Failure& failure) {
    refusal_ = failure.isDiskFull() ? Response::Status::InsufficientStorage : Response::Status::InternalError;
  }
}

void RequestBody::add(std::string_view bytes) {
  received_ += bytes.size();
  if (received_ > most_) refusal_ = Response::Status::TooLarge;
  if (refusal_) return;
  if (!multipart_) {
    keep(bytes);
  } else if (MHD_post_process(multipart_.get(), bytes.data(), bytes.size()) != MHD_YES && !refusal_) {
    refusal_ = Response::Status::BadRequest;
  }
}

void RequestBody::finish() {
  // A multipart body without its closing boundary may hold only half a file.
  if (multipart_ && MHD_destroy_post_processor(multipart_.release()) != MHD_YES && !refusal_) {
    refusal_ = Response::Status::BadRequest;
  }
  if (refusal_) return;
  try {
    for (const auto& part : parts_) {
      request_.formFields.add(decodeFormText(part.name), decodeFormText(kept_.read(part.at, part.size)));
    }
    if (hasContentType(request_, "application/x-www-form-urlencoded") &&
        !decodeFields(kept_.read(0, kept_.size()), request_.formFields)) {
      refusal_ = Response::Status::TooLarge;
    }
  } catch (const Failure&) {
    refusal_ = Response::Status::InternalError;
  }
}

MHD_Result RequestBody::onPart(void* self, MHD_ValueKind, const char* name, const char* fileName, const char*,
                               const char*, const char* data, std::uint64_t offset, std::size_t size) {
  auto& body = *static_cast<RequestBody*>(self);
  if (fileName != nullptr) {
    body.addToFile(fileName, offset == 0, {data, size});
  } else if (name != nullptr) {
    body.addToField(name, offset == 0, {data, size});
  }
  return body.refusal_ ? MHD_NO : MHD_YES;
}

void RequestBody::addToField(std::string_view name, bool begins, std::string_view bytes) {
  // The parser may announce a field with no bytes and then begin it again.
  const bool announced = !parts_.empty() && parts_.back().name == name && parts_.back().size == 0;
  if (parts_.empty() || (begins && !announced)) {
    parts_.push_back({.name = std::string(name), .at = kept_.size()});
    formBytes_ += name.size();
  }
  formBytes_ += bytes.size();
  if (formBytes_ > limits_.formBytes || parts_.size() > kMostFields) {
    refusal_ = Response::Status::TooLarge;
    return;
  }
  keep(bytes);
  parts_.back().size += bytes.size();
}

void RequestBody::addToFile(std::string_view fileName, bool begins, std::string_view bytes) {
  if (bytes.empty()) return;
  if (begins) ++files_;
  if (files_ != 1 || !limits_.uploadFolder) return;

  if (begins) request_.upload = Upload{.clientName = decodeFormText(fileName)};
  Upload& upload = *request_.upload;
  upload.size += bytes.size();
  try {
    if (begins) upload.draft = std::make_unique<DraftFile>(*limits_.uploadFolder);
    if (upload.size > limits_.fileBytes) upload.draft.reset();
    if (upload.draft) upload.draft->append(bytes);
  } catch (const Failure& failure) {
    upload.failure = failure;
    upload.draft.reset();
  }
}

}  // namespace vardello
