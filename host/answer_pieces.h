#pragma once

#include <microhttpd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "host/spill.h"
#include "platform/response.h"

namespace vardello {

// What an answer is sent from while its reader reads it: the page's own parts in the wire's form, and between
// them the shared parts, sent in place from the one copy that every answer shares. Own parts that are small
// stay in memory. Larger ones stay there only while their reader takes them as fast as they come, which on a
// good line is at once; what a reader has not taken within `kOwnPatience` goes to a file of its own. So a
// slow reader holds no more than the small buffer that the library reads a block into, and that buffer.
class AnswerPieces {
 public:
  static constexpr std::size_t kOwnBufferBytes = 32 << 10;
  static constexpr std::size_t kBlockBytes = 16 << 10;
  // Long enough for a reader that keeps up to take a page of a few hundred kilobytes; short enough that what
  // the threads build meanwhile for readers that take nothing stays a few megabytes, since building is slower
  // than memory by far.
  static constexpr std::chrono::milliseconds kOwnPatience{20};

  class Waiting;

  // Takes the response's body and shared parts, and leaves it none. Own parts beyond the small buffer wait in
  // memory in `waiting`, which belongs to the thread that sends the answer; without it they go to a file at
  // once. Throws a `Failure` when the disk fails.
  AnswerPieces(Response& response, const std::filesystem::path& spillFolder, Waiting* waiting = nullptr);
  AnswerPieces(const AnswerPieces&) = delete;
  AnswerPieces& operator=(const AnswerPieces&) = delete;
  ~AnswerPieces();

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
  // In place of `own_`, when the answer is all the page's own and large: the library sends it as it stands.
  std::optional<MovablePages> whole_;
  std::vector<Piece> pieces_;
  std::size_t next_ = 0;  // the piece that the next read most likely begins in
  std::uint64_t size_ = 0;
  bool failed_ = false;  // its own parts could not be moved to their file, and are gone

  Waiting* waiting_ = nullptr;  // while its own parts wait in memory
  std::list<AnswerPieces*>::iterator place_;
  std::chrono::steady_clock::time_point made_;
};

// The answers of one sending thread whose own parts wait in memory, oldest first. Used by that thread alone,
// and, once it has ended, by whoever frees what its daemon still holds.
class AnswerPieces::Waiting {
 public:
  using Clock = std::chrono::steady_clock;

  // Told when own parts could not be moved to their file.
  explicit Waiting(std::function<void(const Failure&)> onFailure) : onFailure_(std::move(onFailure)) {}
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;

  // Moves to their files the own parts of the answers that have waited `kOwnPatience`, and tells when the
  // next will have, if one waits.
  std::optional<Clock::time_point> moveOverdue(Clock::time_point now);

  // Makes this the one of the calling thread, which alone sends the answers made on it.
  void serveOnThisThread();
  // The calling thread's; none on a thread that sends no answers itself.
  static Waiting* ofThisThread();

 private:
  friend class AnswerPieces;
  std::list<AnswerPieces*> answers_;
  std::function<void(const Failure&)> onFailure_;
};

}  // namespace vardello
