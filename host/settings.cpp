/*
 * Brings the data folder into a usable state and turns its settings file into a checked
 * `Settings`. The folders come first, then a settings file if there is none, and only then is the
 * file read, so the text written on a first start passes through the same parser and checks as one
 * edited by hand. Parsing yields pairs of name and value in file order, and a bad line, name or
 * value ends the reading with an exception.
 */
#include "host/settings.h"

#include <fmt/format.h>
#include <ini.h>

#include <algorithm>

#include "host/client_address.h"
#include "platform/file.h"
#include "platform/random.h"
#include "platform/text.h"

namespace vardello {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsFile = "vardello.ini";

// The three `{}` are filled in order, with a random database name and two defaults of `Settings`.
// A literal brace added to this text would have to be doubled.
std::string firstSettings() {
  const Settings defaults;
  return fmt::format(R"(; Vardello's settings, in UTF-8. They are read when the server starts.

; The database file, relative to this folder.
DatabasePath = Database/{}.asp

; The addresses of reverse proxies in front of the site, separated by commas.
; Only these are believed when they name a client in X-Forwarded-For.
ProxyAddresses =

; The names under which units reach the site, such as office.example.org, separated by commas.
; A request for any other name is refused; IP addresses and localhost are always answered.
HostNames =

; The text at the foot of every page: HTML on one line. Links look best with class="bottomcolor".
FooterText = Vardello 公文签收系统

; A session ends after this many minutes without a page asked for from the site's own pages.
; One that Tindrel signs in ends after 1439 minutes (a day, less a minute) without a poll, whatever this says.
SessionTimeoutMinutes = {}

; The largest attachment, in megabytes.
UploadLimitMB = {}
)",
                     randomText(20), defaults.sessionTimeout.count(), defaults.uploadLimitMegabytes);
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// The switches set here are globals of the ini library, so two parses must not run at the same
// time.
Entries parseEntries(const std::string& content) {
  // A footer is one long line that may well hold " ;".
  ini_use_stack = false;
  ini_allow_realloc = true;
  // The limit exceeds the whole content, so even a file of one single line is not cut: 3000 bytes
  // and a first buffer of 200 give 3200.
  ini_max_line = static_cast<int>(content.size()) + ini_initial_alloc;
  ini_allow_inline_comments = false;
  ini_allow_multiline = false;

  Entries entries;
  // Section headings are ignored and repeated names all kept. Returning 1 accepts the line; 0
  // would make the library report it as an error.
  const auto collect = [](void* into, const char*, const char* name, const char* value) {
    static_cast<Entries*>(into)->emplace_back(name, value);
    return 1;
  };
  if (const int badLine = ini_parse_string(content.c_str(), collect, &entries)) {
    throw std::runtime_error(fmt::format("line {} is not of the form Name = value", badLine));
  }
  return entries;
}

// Zero and negative numbers are refused, so the later cast to an unsigned count cannot wrap;
// 1000000 passes, 1000001 does not.
std::int64_t positiveNumber(std::string_view name, std::string_view value) {
  constexpr std::int64_t kLargest = 1'000'000;
  const auto number = parseInteger(value);
  if (!number || *number < 1 || *number > kLargest) {
    throw std::runtime_error(fmt::format("{} must be a whole number from 1 to {}", name, kLargest));
  }
  return *number;
}

// Spaces separate as well as commas: "a,,b" becomes "a  b", which splits into "a", "" and "b", and
// the empty piece is dropped. An empty list gives no entries.
std::vector<std::string> listEntries(std::string list) {
  std::ranges::replace(list, ',', ' ');
  std::vector<std::string> entries;
  for (const auto entry : split(list, " ")) {
    if (!entry.empty()) entries.emplace_back(entry);
  }
  return entries;
}

std::vector<std::string> proxyAddresses(const std::string& list) {
  std::vector<std::string> addresses;
  for (const auto& entry : listEntries(list)) {
    const auto address = canonicalAddress(entry);
    if (!address) throw std::runtime_error(fmt::format("ProxyAddresses: \"{}\" is no IP address", entry));
    addresses.push_back(*address);
  }
  return addresses;
}

// A name as a browser sends it in Host: letters, digits, hyphens and dots, without a scheme or a port.
std::vector<std::string> hostNames(const std::string& list) {
  std::vector<std::string> names;
  for (const auto& entry : listEntries(list)) {
    if (!isHostName(entry)) throw std::runtime_error(fmt::format("HostNames: \"{}\" is no host name", entry));
    names.push_back(hostOf(entry));
  }
  return names;
}

// When a name is repeated, the later value wins, except that an empty DatabasePath leaves an
// earlier one standing.
Settings parseSettings(const std::string& content, const Folders& folders) {
  Settings settings;
  for (const auto& [name, value] : parseEntries(content)) {
    if (equalIgnoringCase(name, "DatabasePath")) {
      // Joining an empty value would give the data folder itself, and the check for an unset path
      // below would then pass. An absolute path replaces the data folder in the join.
      if (!value.empty()) settings.DatabasePath = fs::weakly_canonical(folders.data / value);
    } else if (equalIgnoringCase(name, "ProxyAddresses")) {
      settings.ProxyAddresses = proxyAddresses(value);
    } else if (equalIgnoringCase(name, "HostNames")) {
      settings.HostNames = hostNames(value);
    } else if (equalIgnoringCase(name, "FooterText")) {
      settings.FooterText = value;
    } else if (equalIgnoringCase(name, "SessionTimeoutMinutes")) {
      settings.sessionTimeout = std::chrono::minutes(positiveNumber(name, value));
    } else if (equalIgnoringCase(name, "UploadLimitMB")) {
      settings.uploadLimitMegabytes = static_cast<std::uint64_t>(positiveNumber(name, value));
    } else {
      throw std::runtime_error(fmt::format("there is no setting {}", name));
    }
  }
  if (settings.DatabasePath.empty()) throw std::runtime_error("DatabasePath is not set");
  // The clean-up would take it for an attachment that no document names.
  if (settings.DatabasePath.parent_path() == fs::weakly_canonical(folders.uploads())) {
    throw std::runtime_error("DatabasePath must not lie in the folder upfile");
  }
  return settings;
}

void createFolder(const Folders& folders) {
  // Classified documents lie here, so a folder that we make is for the server's user alone.
  if (fs::create_directories(folders.data)) fs::permissions(folders.data, fs::perms::owner_all);
  fs::create_directories(folders.uploads());
  DraftFile::removeLeftovers(folders.uploads());
  const DraftFile writable(folders.uploads());

  if (fs::exists(folders.data / kSettingsFile)) return;
  // The text is written and flushed before the draft takes the final name. A start cut short in
  // between would otherwise leave half a file there, which the check above would accept at every
  // later start.
  DraftFile settings(folders.data);
  settings.append(firstSettings());
  settings.flush();
  settings.keepAs(kSettingsFile);
}

}  // namespace

Settings prepareDataFolder(const Folders& folders) {
  const auto unusable = [&](const std::string& reason) {
    return std::runtime_error(
        fmt::format("cannot use the data folder {}: {}", folders.data.native(), reason));
  };
  try {
    createFolder(folders);
  } catch (const fs::filesystem_error& error) {
    throw unusable(error.code().message());
  } catch (const Failure& failure) {
    throw unusable(failure.what());
  }

  const auto file = folders.data / kSettingsFile;
  try {
    // File system errors from resolving the paths are runtime errors too, so they also get the
    // file's name in front.
    return parseSettings(readFile(file), folders);
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(fmt::format("{}: {}", file.native(), error.what()));
  }
}

}  // namespace vardello
