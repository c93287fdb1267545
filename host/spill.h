#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace vardello {

// Bytes kept in memory up to a small buffer and, once they outgrow it, in a file of their own under a folder.
// The file has no name, so it vanishes with this object, and with the server if it is killed; nothing is
// left to clean up. What is appended can be read back, by offset, at any time. Failures throw a `Failure`
// (one that says so when the disk is full). Used on one thread at a time.
class Spill {
 public:
  Spill(std::filesystem::path folder, std::size_t bufferBytes)
      : folder_(std::move(folder)), bufferBytes_(bufferBytes) {}

  void append(std::string_view bytes);
  const std::filesystem::path& folder() const { return folder_; }
  // Moves what is in memory to the file, where whatever is appended afterwards goes too.
  void moveToFile();
  // Lets go of all that was appended.
  void clear();
  std::uint64_t size() const { return size_; }
  // All that was appended, while it is still in memory.
  std::string_view inMemory() const { return buffer_; }

  // Copies up to `size` bytes from `offset` to `to`, and returns how many there were.
  std::size_t copy(std::uint64_t offset, char* to, std::size_t size) const;
  std::string read(std::uint64_t offset, std::size_t size) const;

 private:
  std::filesystem::path folder_;
  std::size_t bufferBytes_;
  std::string buffer_;
  FileDescriptor file_;
  std::uint64_t size_ = 0;
};

// Bytes in pages of their own, from which a library may send them as from any buffer, while they can be moved
// to a file with no name under a folder without moving from their address: the file's pages take the place
// of the memory, which is given back, and whoever reads on reads the same bytes from the file. Not copyable.
class MovablePages {
 public:
  explicit MovablePages(std::string_view bytes);  // throws std::bad_alloc when there is no memory for them
  MovablePages(const MovablePages&) = delete;
  MovablePages& operator=(const MovablePages&) = delete;
  ~MovablePages();

  const char* data() const { return pages_; }
  std::size_t size() const { return size_; }

  // Must not be called while they are being read. Throws a `Failure` when the disk fails, and they then
  // stay in memory.
  void moveToFile(const std::filesystem::path& folder);

 private:
  char* pages_;
  std::size_t mapped_;  // whole pages
  std::size_t size_;
  bool inFile_ = false;
};

}  // namespace vardello
