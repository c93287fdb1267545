// Files, with the care that lasting data needs. Whatever fails throws a `Failure` that names no path.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/failure.h"

namespace vardello {

// Owns an open file or socket.
class FileDescriptor {
 public:
  explicit FileDescriptor(int number = -1) : number_(number) {}
  FileDescriptor(FileDescriptor&& other) noexcept : number_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor other) noexcept {
    std::swap(number_, other.number_);
    return *this;
  }
  ~FileDescriptor();

  explicit operator bool() const { return number_ >= 0; }
  int get() const { return number_; }
  int release() { return std::exchange(number_, -1); }

 private:
  int number_;
};

// An ordinary file, open for reading.
struct OpenFile {
  // Nothing when there is no ordinary file at the path. A symbolic link is none.
  static std::optional<OpenFile> at(const std::filesystem::path& path);

  FileDescriptor descriptor;
  struct stat status;
};

std::string readFile(const std::filesystem::path& path, SourceLine at = {});

// The content type of a file by its extension; nothing for a kind of file that the site never serves.
std::optional<std::string_view> contentTypeOf(const std::filesystem::path& path);

// A file that is still being written. It lies under a hidden name in the folder it is meant for, and
// vanishes with this object unless it was kept.
class DraftFile {
 public:
  explicit DraftFile(const std::filesystem::path& folder);
  DraftFile(const DraftFile&) = delete;
  DraftFile& operator=(const DraftFile&) = delete;
  ~DraftFile();

  static bool isDraftName(std::string_view name);

  // Removes the drafts that a killed server left in a folder.
  static void removeLeftovers(const std::filesystem::path& folder);

  const std::filesystem::path& path() const { return path_; }
  void append(std::string_view bytes);

  // Waits until the content is on the disk.
  void flush();

  // Gives the flushed file a lasting name in its folder. False, and nothing is replaced, when that is taken.
  bool keepAs(const std::filesystem::path& name);

 private:
  std::filesystem::path path_;
  FileDescriptor file_;
};

}  // namespace vardello
