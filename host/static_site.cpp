/*
 * Answers requests for static files from a map filled at construction. The map holds paths only:
 * each request opens its file afresh, so changed contents are picked up, while a file added later
 * is not found. The opened file's time and size give the tag and date by which a client's copy is
 * recognised.
 */
#include "host/static_site.h"

#include <fmt/chrono.h>

#include <ctime>

#include "platform/text.h"

namespace vardello {
namespace {

constexpr const char* kHttpDate = "%a, %d %b %Y %H:%M:%S GMT";

bool clientHasCurrent(const Request& request, const std::string& tag, std::time_t modified) {
  if (const auto tags = request.headers.find("If-None-Match")) {
    // The tag is sought with its quotes, so it matches within a list or after `W/`, while "1-2" is
    // not found in "11-2".
    return *tags == "*" || tags->find(tag) != std::string::npos;
  }
  std::tm since{};
  return strptime(request.header("If-Modified-Since").c_str(), kHttpDate, &since) != nullptr &&
         modified <= timegm(&since);
}

}  // namespace

StaticSite::StaticSite(const std::filesystem::path& folder) {
  if (!std::filesystem::is_directory(folder)) {
    throw std::runtime_error(fmt::format("the static site is missing from {}", folder.native()));
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && contentTypeOf(entry.path())) {
      // Images/Logo.PNG is listed as images/logo.png, so `request.path` must arrive in lower case
      // without a leading slash.
      files_.emplace(lowerCase(entry.path().lexically_relative(folder).generic_string()), entry.path());
    }
  }
}

bool StaticSite::serve(const Request& request, Response& response) const {
  const auto known = files_.find(request.path);
  if (known == files_.end()) return false;
  auto file = OpenFile::at(known->second);
  if (!file) return false;

  const std::time_t modified = file->status.st_mtime;
  const auto tag = fmt::format(R"("{:x}-{:x}")", modified, file->status.st_size);
  response.cacheControl = "public, max-age=600";
  response.addHeader("ETag", tag);
  response.addHeader("Last-Modified", fmt::format("{:%a, %d %b %Y %H:%M:%S} GMT", fmt::gmtime(modified)));
  if (clientHasCurrent(request, tag, modified)) response.status = Response::Status::NotModified;
  // The body of a 304 is left out when it is sent, and its length stays that of the file.
  response.sendFile(*contentTypeOf(known->second), std::move(*file));
  return true;
}

}  // namespace vardello
