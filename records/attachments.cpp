/*
 * Gives uploads their stored names, turns stored references back into paths, and deletes files. A
 * stored name is a time stamp with an extension, and with the prefix before it becomes the
 * reference that documents hold. Discarding a file is tied to the database change that dropped its
 * reference, so that the two cannot fall out of step in the harmful direction.
 */
#include "records/attachments.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>

#include "platform/text.h"
#include "records/documents.h"

namespace vardello::attachments {

std::optional<std::string> acceptedExtension(std::string_view fileName) {
  // Only the part after the last dot counts: "a.b.ZIP" gives "zip", while "zip" and "a." give
  // nothing.
  const auto dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string extension = lowerCase(fileName.substr(dot + 1));
  if (std::ranges::find(kExtensions, extension) == std::end(kExtensions)) return std::nullopt;
  return extension;
}

std::string stamp(Moment moment) {
  std::string text = dateTimeText(moment);
  std::erase_if(text, [](char c) { return c < '0' || c > '9'; });
  return text;
}

std::optional<std::string> referenceTo(std::string_view storedName) {
  if (storedName.empty()) return std::nullopt;
  return fmt::format("{}{}", kReferencePrefix, storedName);
}

// Fourteen digits, a dot and three letters make 18 characters. A longer entry in `kExtensions`
// would push the start of the stamp out of the shown name.
std::string_view shownName(std::string_view reference) { return lastCharacters(reference, 18); }

std::optional<std::filesystem::path> pathOf(const std::filesystem::path& folder, std::string_view reference) {
  if (!reference.starts_with(kReferencePrefix)) return std::nullopt;
  const auto name = reference.substr(kReferencePrefix.size());
  // The leading dot rules out "." and "..", and a separator would lead into another folder:
  // "upfile/a/b.zip" gives nothing.
  if (name.empty() || name.starts_with('.') || name.find_first_of("/\\") != std::string_view::npos) {
    return std::nullopt;
  }
  return folder / name;
}

std::string keep(DraftFile& upload, std::string_view extension, Moment now) {
  // A taken name moves the stamp on by a second, so it can lie ahead of the real time of arrival.
  for (Moment moment = now;; moment += std::chrono::seconds(1)) {
    std::string name = fmt::format("{}.{}", stamp(moment), extension);
    if (upload.keepAs(name)) return name;
  }
}

std::vector<std::string> storedNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename();
    if (entry.is_regular_file() && !DraftFile::isDraftName(name)) names.push_back(std::move(name));
  }
  return names;
}

void commitAndDiscard(Transaction& change, const std::filesystem::path& folder,
                      const std::optional<std::string>& reference, SourceLine at) {
  auto file = pathOf(folder, reference.value_or(""));
  struct stat status {};
  // `lstat` looks at the entry itself and does not follow a link. The look-up runs within the open
  // transaction, so it already sees the reference as taken out.
  if (file &&
      (::lstat(file->c_str(), &status) != 0 || !documents::naming(Writer(change, at), *reference).empty())) {
    file.reset();
  }
  // Unlinking needs write permission on the folder, not on the file. It is tested while a failure
  // can still prevent the commit.
  if (file && ::access(folder.c_str(), W_OK) != 0) throw Failure::ofSystemCall(at);

  // In this order a crash can leave only a file too many, which nobody is given and the clean-up removes.
  change.commit(at);
  if (file) ::unlink(file->c_str());
}

void deleteUnlessReadOnly(const std::filesystem::path& file, SourceLine at) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) throw Failure::ofSystemCall(at);
  // `unlink` would delete a read-only file without complaint, so the owner's write bit has to be
  // tested here.
  if ((status.st_mode & S_IWUSR) == 0) throw Failure(EACCES, "文件是只读的，未能删除", at);
  if (::unlink(file.c_str()) != 0) throw Failure::ofSystemCall(at);
}

}  // namespace vardello::attachments
