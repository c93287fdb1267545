// Attachment files. A document refers to one as "upfile/" and its stored name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/calendar.h"
#include "platform/database.h"
#include "platform/file.h"

namespace vardello::attachments {

constexpr std::string_view kReferencePrefix = "upfile/";

// The kinds of file that may be attached.
constexpr std::string_view kExtensions[] = {"zip", "rar", "doc", "xls", "ppt", "pdf", "jpg", "gif", "bmp"};

// The extension of a file's name, in lower case, if such a file may be attached.
std::optional<std::string> acceptedExtension(std::string_view fileName);

// The moment as 14 digits.
std::string stamp(Moment moment);

// Nothing for the empty name.
std::optional<std::string> referenceTo(std::string_view storedName);

// What pages call the attachment: a stamp with its extension, when we stored it.
std::string_view shownName(std::string_view reference);

// Where the file lies. Nothing when the reference would lead anywhere but to a file of the folder itself.
std::optional<std::filesystem::path> pathOf(const std::filesystem::path& folder, std::string_view reference);

// Keeps a flushed upload under the first free stamp from `now` on, and returns its stored name.
std::string keep(DraftFile& upload, std::string_view extension, Moment now);

// The files of the folder, without the uploads that are still arriving.
std::vector<std::string> storedNames(const std::filesystem::path& folder);

// Commits a change that took a reference out of a document, and then deletes the file unless another document
// names it. When the file could not be deleted, this fails before the commit.
void commitAndDiscard(Transaction& change, const std::filesystem::path& folder,
                      const std::optional<std::string>& reference, SourceLine at = {});

// Fails, and leaves the file, when it is read-only.
void deleteUnlessReadOnly(const std::filesystem::path& file, SourceLine at = {});

}  // namespace vardello::attachments
