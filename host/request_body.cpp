#include "host/request_body.h"

#include <cstring>
#include <limits>

#include "host/arriving_requests.h"
#include "host/charset.h"
#include "platform/text.h"

namespace vardello {
namespace {

constexpr std::size_t kMultipartBufferBytes = 32768;
// What the multipart parser allocates besides its buffer, rounded up.
constexpr std::size_t kMultipartParserBytes = 1024;

// The request's copy of its headers; they may grow by half when they are decoded from GBK.
std::uint64_t headerBytes(MHD_Connection& connection) {
  std::uint64_t bytes = 0;
  const auto add = [](void* sum, MHD_ValueKind, const char* name, const char* value) {
    *static_cast<std::uint64_t*>(sum) +=
        2 * sizeof(std::string) + (std::strlen(name) + (value != nullptr ? std::strlen(value) : 0)) * 3 / 2;
    return MHD_YES;
  };
  MHD_get_connection_values(&connection, MHD_HEADER_KIND, add, &bytes);
  return bytes;
}

bool hasContentType(const Request& request, std::string_view type) {
  return lowerCase(request.header("Content-Type")).starts_with(type);
}

}  // namespace

RequestBody::RequestBody(MHD_Connection& connection, Request& request, BodyLimits limits,
                         MemoryBudget& memory, std::string client)
    : request_(request),
      limits_(std::move(limits)),
      memory_(memory, std::move(client)),
      announced_(std::max<std::int64_t>(parseInteger(request.header("Content-Length")).value_or(0), 0)),
      waitsForLeave_(equalIgnoringCase(request.header("Expect"), "100-continue")),
      fixed_(headerBytes(connection)) {
  if (hasContentType(request, "multipart/form-data")) {
    multipart_.reset(MHD_create_post_processor(&connection, kMultipartBufferBytes, onPart, this));
    if (!multipart_) refusal_ = Response::Status::BadRequest;
    fixed_ += kMultipartBufferBytes + kMultipartParserBytes;
  }
  most_ = mostBytes();
  if (!memory_.resize(held())) refusal_ = Response::Status::Busy;
  // Until it is whole, it waits on its client, and may be ended for a newcomer.
  memory_.waitOnClient(socketOf(connection));
  if (announced_ > most_) refusal_ = Response::Status::TooLarge;
  if (refusal_) {
    // Whatever of the body still comes is thrown away, and holds nothing.
    multipart_.reset();
    fixed_ = 0;
    memory_.resize(0);
  }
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

void RequestBody::add(std::string_view bytes) {
  received_ += bytes.size();
  if (received_ > most_) refusal_ = Response::Status::TooLarge;
  if (refusal_) return;
  if (!multipart_) {
    urlEncoded_ += bytes;
  } else if (MHD_post_process(multipart_.get(), bytes.data(), bytes.size()) != MHD_YES && !refusal_) {
    refusal_ = Response::Status::BadRequest;
  }
  if (!memory_.resize(held())) {
    refusal_ = Response::Status::Busy;
    std::string().swap(urlEncoded_);
    decltype(parts_)().swap(parts_);
    partsHeld_ = 0;
  }
}

std::uint64_t RequestBody::held() const {
  return fixed_ + urlEncoded_.capacity() + parts_.capacity() * sizeof parts_.front() + partsHeld_;
}

void RequestBody::finish() {
  memory_.stopWaiting();
  // A multipart body without its closing boundary may hold only half a file.
  if (multipart_ && MHD_destroy_post_processor(multipart_.release()) != MHD_YES && !refusal_) {
    refusal_ = Response::Status::BadRequest;
  }
  if (refusal_) return;
  for (const auto& [name, value] : parts_) {
    request_.formFields.add(decodeFormText(name), decodeFormText(value));
  }
  if (hasContentType(request_, "application/x-www-form-urlencoded") &&
      !decodeFields(urlEncoded_, request_.formFields)) {
    refusal_ = Response::Status::TooLarge;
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
  const bool announced = !parts_.empty() && parts_.back().first == name && parts_.back().second.empty();
  if (parts_.empty() || (begins && !announced)) {
    parts_.emplace_back(name, "");
    kept_ += name.size();
    partsHeld_ += parts_.back().first.capacity() + parts_.back().second.capacity();
  }
  std::string& value = parts_.back().second;
  partsHeld_ -= value.capacity();
  value += bytes;
  partsHeld_ += value.capacity();
  kept_ += bytes.size();
  if (kept_ > limits_.formBytes || parts_.size() > kMostFields) refusal_ = Response::Status::TooLarge;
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
