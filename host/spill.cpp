#include "host/spill.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vardello {
namespace {

// A file that no name reaches, where the file system allows it; otherwise one whose name is taken away at
// once.
FileDescriptor unnamedFile(const std::filesystem::path& folder) {
  FileDescriptor file(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (file) return file;
  std::string name = (folder / ".body-XXXXXX").native();
  file = FileDescriptor(::mkostemp(name.data(), O_CLOEXEC));
  if (!file) throw Failure::ofSystemCall();
  ::unlink(name.c_str());
  return file;
}

void writeAll(int file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(file, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throw Failure::ofSystemCall();
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

}  // namespace

void Spill::append(std::string_view bytes) {
  if (!file_ && buffer_.size() + bytes.size() <= bufferBytes_) {
    buffer_ += bytes;
  } else {
    moveToFile();
    writeAll(file_.get(), bytes);
  }
  size_ += bytes.size();
}

void Spill::moveToFile() {
  if (file_) return;
  FileDescriptor file = unnamedFile(folder_);
  writeAll(file.get(), buffer_);
  file_ = std::move(file);
  std::string().swap(buffer_);
}

void Spill::clear() {
  std::string().swap(buffer_);
  file_ = FileDescriptor();
  size_ = 0;
}

std::size_t Spill::copy(std::uint64_t offset, char* to, std::size_t size) const {
  if (offset >= size_) return 0;
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - offset));
  if (!file_) {
    std::memcpy(to, buffer_.data() + offset, size);
    return size;
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t count = ::pread(file_.get(), to + done, size - done, static_cast<off_t>(offset + done));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) throw Failure::ofSystemCall();
    done += static_cast<std::size_t>(count);
  }
  return done;
}

std::string Spill::read(std::uint64_t offset, std::size_t size) const {
  std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - std::min(offset, size_))),
                    '\0');
  copy(offset, bytes.data(), bytes.size());
  return bytes;
}

}  // namespace vardello
