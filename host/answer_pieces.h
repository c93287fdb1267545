#pragma once

#include <microhttpd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "host/spill.h"
#include "platform/response.h"

namespace vardello {

// What an answer is sent from while its reader reads it: the page's own parts in the wire's form, in memory
// while they are small and otherwise in a file of their own, and between them the shared parts, sent in place
// from the one copy that every answer shares. So a slow reader holds no more than the small buffer that the
// library reads a block into, and that buffer.
class AnswerPieces {
 public:
  static constexpr std::size_t kOwnBufferBytes = 32 << 10;
  static constexpr std::size_t kBlockBytes = 16 << 10;

  // Takes the response's body and shared parts, and leaves it none. Throws a `Failure` when the disk fails.
  AnswerPieces(Response& response, const std::filesystem::path& spillFolder);

  std::uint64_t size() const { return size_; }

  // A libmicrohttpd answer that owns these pieces; none when the library has no memory for one.
  static MHD_Response* toResponse(std::unique_ptr<AnswerPieces> pieces);

 private:
  struct Piece {
    std::uint64_t from;  // in the answer
    std::uint64_t size;
    std::uint64_t ownAt = 0;                     // in `own_`, unless shared
    std::shared_ptr<const SharedMarkup> markup;  // when shared
    const std::string* wire = nullptr;           // its wire form
  };
  void addOwn(std::string_view bytes);
  void addShared(std::shared_ptr<const SharedMarkup> markup);
  std::size_t copy(std::uint64_t at, char* to, std::size_t most);

  Spill own_;
  std::vector<Piece> pieces_;
  std::size_t next_ = 0;  // the piece that the next read most likely begins in
  std::uint64_t size_ = 0;
};

}  // namespace vardello
