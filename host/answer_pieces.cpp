#include "host/answer_pieces.h"

#include <algorithm>
#include <cstring>

#include "host/charset.h"

namespace vardello {
namespace {

thread_local AnswerPieces::Waiting* waitingOfThisThread = nullptr;

}  // namespace

void AnswerPieces::Waiting::serveOnThisThread() { waitingOfThisThread = this; }

AnswerPieces::Waiting* AnswerPieces::Waiting::ofThisThread() { return waitingOfThisThread; }

AnswerPieces::AnswerPieces(Response& response, const std::filesystem::path& spillFolder, Waiting* waiting)
    : own_(spillFolder, waiting != nullptr ? SIZE_MAX : kOwnBufferBytes) {
  if (response.binary || response.shared.empty()) {
    const std::string encoded = response.binary ? std::string() : encodePage(response.body);
    const std::string_view bytes = response.binary ? std::string_view(response.body) : encoded;
    if (waiting != nullptr && bytes.size() > kOwnBufferBytes) {
      whole_.emplace(bytes);
      size_ = bytes.size();
    } else {
      addOwn(bytes);
    }
  } else {
    const std::string_view markup = response.body;
    std::size_t from = 0;
    for (auto& [at, shared] : response.shared) {
      addOwn(encodePage(markup.substr(from, at - from)));
      addShared(std::move(shared));
      from = at;
    }
    addOwn(encodePage(markup.substr(from)));
  }
  std::string().swap(response.body);
  response.shared.clear();
  if (waiting != nullptr && (whole_ || own_.size() > kOwnBufferBytes)) {
    waiting_ = waiting;
    made_ = Waiting::Clock::now();
    place_ = waiting->answers_.insert(waiting->answers_.end(), this);
  }
}

AnswerPieces::~AnswerPieces() {
  if (waiting_ != nullptr) waiting_->answers_.erase(place_);
}

std::optional<AnswerPieces::Waiting::Clock::time_point> AnswerPieces::Waiting::moveOverdue(
    Clock::time_point now) {
  while (!answers_.empty()) {
    AnswerPieces& answer = *answers_.front();
    if (now - answer.made_ < kOwnPatience) return answer.made_ + kOwnPatience;
    answers_.pop_front();
    answer.waiting_ = nullptr;
    try {
      if (answer.whole_) {
        answer.whole_->moveToFile(answer.own_.folder());
      } else {
        answer.own_.moveToFile();
      }
    } catch (const Failure& failure) {
      // Still whole in memory, it is sent from there, as nothing else can send it.
      if (answer.whole_) {
        onFailure_(failure);
        continue;
      }
      // Kept in memory, it would hold what the reader may never take; so the answer ends where its reader is.
      answer.own_.clear();
      answer.failed_ = true;
      onFailure_(failure);
    }
  }
  return std::nullopt;
}

void AnswerPieces::addOwn(std::string_view bytes) {
  if (bytes.empty()) return;
  pieces_.push_back({.from = size_, .size = bytes.size(), .ownAt = own_.size()});
  own_.append(bytes);
  size_ += bytes.size();
}

void AnswerPieces::addShared(std::shared_ptr<const SharedMarkup> markup) {
  const std::string& wire = markup->wire(encodePage);
  if (wire.empty()) return;
  pieces_.push_back({.from = size_, .size = wire.size(), .markup = std::move(markup), .wire = &wire});
  size_ += wire.size();
}

std::size_t AnswerPieces::copy(std::uint64_t at, char* to, std::size_t most) {
  if (failed_) return 0;
  // The library reads the answer from its start to its end, but may read a block again.
  if (next_ >= pieces_.size() || pieces_[next_].from > at) next_ = 0;
  std::size_t copied = 0;
  while (copied < most && next_ < pieces_.size()) {
    const Piece& piece = pieces_[next_];
    const std::uint64_t into = at + copied - piece.from;
    if (into >= piece.size) {
      ++next_;
      continue;
    }
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size - into, most - copied));
    if (piece.wire != nullptr) {
      std::memcpy(to + copied, piece.wire->data() + into, count);
    } else if (own_.copy(piece.ownAt + into, to + copied, count) != count) {
      break;
    }
    copied += count;
  }
  return copied;
}

MHD_Response* AnswerPieces::toResponse(std::unique_ptr<AnswerPieces> pieces) {
  const auto read = [](void* self, std::uint64_t at, char* to, std::size_t most) -> ssize_t {
    try {
      const std::size_t copied = static_cast<AnswerPieces*>(self)->copy(at, to, most);
      return copied > 0 ? static_cast<ssize_t>(copied) : MHD_CONTENT_READER_END_WITH_ERROR;
    } catch (const Failure&) {
      return MHD_CONTENT_READER_END_WITH_ERROR;
    }
  };
  const auto release = [](void* self) { delete static_cast<AnswerPieces*>(self); };
  // An answer that is all the page's own is sent as it stands, as the library sends a buffer, without being
  // copied block by block: from memory when small, and otherwise from pages that can go to a file in place.
  // One with shared parts is read block by block, from wherever each part is.
  const bool ownInMemory =
      pieces->size() <= kOwnBufferBytes &&
      std::ranges::none_of(pieces->pieces_, [](const Piece& piece) { return piece.wire != nullptr; });
  const std::string_view whole = pieces->whole_
                                     ? std::string_view(pieces->whole_->data(), pieces->whole_->size())
                                 : ownInMemory ? pieces->own_.inMemory()
                                               : std::string_view();
  MHD_Response* const response =
      pieces->whole_ || ownInMemory
          ? MHD_create_response_from_buffer_with_free_callback_cls(
                whole.size(), const_cast<char*>(whole.data()), release, pieces.get())
          : MHD_create_response_from_callback(pieces->size(), kBlockBytes, read, pieces.get(), release);
  // The answer owns them now, and frees them with `release`.
  if (response != nullptr) static_cast<void>(pieces.release());
  return response;
}

}  // namespace vardello
