#include "host/answer_pieces.h"

#include <algorithm>
#include <cstring>

#include "host/charset.h"

namespace vardello {

AnswerPieces::AnswerPieces(Response& response, const std::filesystem::path& spillFolder)
    : own_(spillFolder, kOwnBufferBytes) {
  if (response.binary) {
    addOwn(response.body);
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
  // An answer that is all the page's own and still in memory is sent from there as it stands, as the
  // library sends a buffer, without being copied block by block.
  const bool ownInMemory =
      !pieces->own_.isInFile() &&
      std::ranges::none_of(pieces->pieces_, [](const Piece& piece) { return piece.wire != nullptr; });
  MHD_Response* const response =
      ownInMemory
          ? MHD_create_response_from_buffer_with_free_callback_cls(
                pieces->own_.inMemory().size(), const_cast<char*>(pieces->own_.inMemory().data()), release,
                pieces.get())
          : MHD_create_response_from_callback(pieces->size(), kBlockBytes, read, pieces.get(), release);
  // The answer owns them now, and frees them with `release`.
  if (response != nullptr) static_cast<void>(pieces.release());
  return response;
}

}  // namespace vardello
