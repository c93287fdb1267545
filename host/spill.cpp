#include "host/spill.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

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

namespace {

// Mapping and unmapping pages for every answer would make each thread wait on the others' (the kernel tells
// every processor of an unmapping), so each thread keeps a few that it has given back for its next answers.
// Their size is a power of two pages, and each thread keeps at most `kKeptBytes` of them.
class KeptPages {
 public:
  static constexpr std::size_t kKeptBytes = 1 << 20;

  KeptPages(const KeptPages&) = delete;
  KeptPages& operator=(const KeptPages&) = delete;
  ~KeptPages() {
    for (const auto& [pages, size] : kept_) ::munmap(pages, size);
  }

  static KeptPages& ofThisThread() {
    thread_local KeptPages kept;
    return kept;
  }

  // At least `bytes`, and how many.
  std::pair<char*, std::size_t> take(std::size_t bytes) {
    std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    while (size < bytes) size *= 2;
    const auto found = std::ranges::find(kept_, size, &std::pair<char*, std::size_t>::second);
    if (found != kept_.end()) {
      const auto pages = *found;
      kept_.erase(found);
      keptBytes_ -= size;
      return pages;
    }
    void* const pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return {static_cast<char*>(pages), size};
  }

  void giveBack(char* pages, std::size_t size) {
    if (keptBytes_ + size > kKeptBytes) {
      ::munmap(pages, size);
      return;
    }
    kept_.emplace_back(pages, size);
    keptBytes_ += size;
  }

 private:
  KeptPages() = default;

  std::vector<std::pair<char*, std::size_t>> kept_;
  std::size_t keptBytes_ = 0;
};

}  // namespace

MovablePages::MovablePages(std::string_view bytes) : size_(bytes.size()) {
  std::tie(pages_, mapped_) = KeptPages::ofThisThread().take(std::max<std::size_t>(size_, 1));
  std::memcpy(pages_, bytes.data(), size_);
}

MovablePages::~MovablePages() {
  if (inFile_) {
    ::munmap(pages_, mapped_);
  } else {
    KeptPages::ofThisThread().giveBack(pages_, mapped_);
  }
}

void MovablePages::moveToFile(const std::filesystem::path& folder) {
  if (inFile_) return;
  const FileDescriptor file = unnamedFile(folder);
  writeAll(file.get(), std::string_view(pages_, size_));
  // The mapping takes the place of exactly one whole mapping, so the kernel needs no further one for it, and
  // the file stays open through it.
  if (::mmap(pages_, mapped_, PROT_READ, MAP_SHARED | MAP_FIXED, file.get(), 0) == MAP_FAILED) {
    // Whether the memory is still there is not certain then; the bytes are put back from the file.
    const int cause = errno;
    if (::mmap(pages_, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) ==
            MAP_FAILED ||
        ::pread(file.get(), pages_, size_, 0) != static_cast<ssize_t>(size_)) {
      std::abort();  // nothing is left at the address from which the answer is being sent
    }
    errno = cause;
    throw Failure::ofSystemCall();
  }
  inFile_ = true;
}

}  // namespace vardello
