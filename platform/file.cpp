/*
 * Reads whole files, opens files for serving with their status, and writes new files so that they
 * appear under their lasting name only when complete. A draft is created under a random name,
 * filled by `append`, put on the disk by `flush` and given its lasting name by `keepAs`. `keepAs`
 * does not flush the content, so `flush` must come before it.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/random.h"
#include "platform/text.h"

namespace vardello {
namespace {

constexpr std::string_view kDraftPrefix = ".draft-";

constexpr std::pair<std::string_view, std::string_view> kContentTypes[] = {
    {".bmp", "image/bmp"},           {".doc", "application/msword"},
    {".gif", "image/gif"},           {".ico", "image/x-icon"},
    {".jpg", "image/jpeg"},          {".js", "text/javascript; charset=utf-8"},
    {".pdf", "application/pdf"},     {".ppt", "application/vnd.ms-powerpoint"},
    {".rar", "application/vnd.rar"}, {".swf", "application/x-shockwave-flash"},
    {".wav", "audio/wav"},           {".xls", "application/vnd.ms-excel"},
    {".zip", "application/zip"},
};

}  // namespace

FileDescriptor::~FileDescriptor() {
  if (number_ >= 0) ::close(number_);
}

std::optional<OpenFile> OpenFile::at(const std::filesystem::path& path) {
  // O_NOFOLLOW makes a symbolic link at the end of the path fail with ELOOP, which then counts as
  // no file.
  OpenFile file{.descriptor = FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW))};
  if (!file.descriptor && (errno == ENOENT || errno == ELOOP)) return std::nullopt;
  if (!file.descriptor || ::fstat(file.descriptor.get(), &file.status) != 0) throw Failure::ofSystemCall();
  // A directory can be opened for reading too, so the kind is checked, on the open descriptor
  // rather than on the path, which might name something else by now.
  if (!S_ISREG(file.status.st_mode)) return std::nullopt;
  return file;
}

std::string readFile(const std::filesystem::path& path, SourceLine at) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) throw Failure::ofSystemCall(at);
  std::string content;
  char block[16384];
  // Only 0, the end of the file, stops the loop; -1 enters it and throws. A file of 20000 bytes
  // typically comes as 16384, 3616 and 0.
  while (const ssize_t count = ::read(file.get(), block, sizeof block)) {
    if (count < 0) throw Failure::ofSystemCall(at);
    content.append(block, static_cast<std::size_t>(count));
  }
  return content;
}

std::optional<std::string_view> contentTypeOf(const std::filesystem::path& path) {
  const std::string extension = lowerCase(path.extension().native());
  for (const auto& [known, type] : kContentTypes) {
    if (known == extension) return type;
  }
  return std::nullopt;
}

DraftFile::DraftFile(const std::filesystem::path& folder)
    : path_(folder / (std::string(kDraftPrefix) + randomText(16))),
      file_(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) {
  if (!file_) throw Failure::ofSystemCall();
}

// Removes only the draft's name. After `keepAs` the content lives on under the other one.
DraftFile::~DraftFile() { ::unlink(path_.c_str()); }

bool DraftFile::isDraftName(std::string_view name) { return name.starts_with(kDraftPrefix); }

// Goes by the name alone, so it must not run while a draft in this folder is still being written:
// its `keepAs` would find nothing to link.
void DraftFile::removeLeftovers(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (isDraftName(entry.path().filename().native())) std::filesystem::remove(entry.path());
  }
}

void DraftFile::append(std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take fewer bytes than offered: if 60 of 100 are taken, the next round offers the
    // other 40.
    const ssize_t count = ::write(file_.get(), bytes.data(), bytes.size());
    if (count < 0) throw Failure::ofSystemCall();
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

void DraftFile::flush() {
  if (::fsync(file_.get()) != 0) throw Failure::ofSystemCall();
}

bool DraftFile::keepAs(const std::filesystem::path& name) {
  const auto folder = path_.parent_path();
  const auto lasting = folder / name;
  // Unlike a rename, a link never replaces a file.
  if (::link(path_.c_str(), lasting.c_str()) != 0) {
    if (errno == EEXIST) return false;
    throw Failure::ofSystemCall();
  }
  // The new name is an entry of the folder, so the folder is synced as well; otherwise a power cut
  // could lose the name though the content is on the disk.
  const FileDescriptor listing(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing || ::fsync(listing.get()) != 0) {
    // `unlink` may change errno, from which `ofSystemCall` makes the failure.
    const int error = errno;
    ::unlink(lasting.c_str());
    errno = error;
    throw Failure::ofSystemCall();
  }
  return true;
}

}  // namespace vardello
