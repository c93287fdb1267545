/*
 * Looks up what a visitor sent and brings addresses to one comparable form. `Fields::all` does the
 * matching for `find` and for `cookies`, which then takes each Cookie header apart; `originOf`
 * works on its text alone.
 */
#include "platform/request.h"

#include <fmt/format.h>

#include "platform/text.h"

namespace vardello {

std::optional<std::string> Fields::find(std::string_view name) const {
  const auto values = all(name);
  if (values.empty()) return std::nullopt;
  return fmt::to_string(fmt::join(values, ", "));
}

// The views point into `entries_`, so they hold only until a field is added.
std::vector<std::string_view> Fields::all(std::string_view name) const {
  std::vector<std::string_view> values;
  for (const auto& [entryName, value] : entries_) {
    if (equalIgnoringCase(entryName, name)) values.emplace_back(value);
  }
  return values;
}

std::vector<std::string> Request::cookies(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto header : headers.all("Cookie")) {
    for (const auto pair : split(header, ";")) {
      const auto equals = pair.find('=');
      // Only the first "=" divides the pair, so a value may contain more of them. Unlike field
      // names, cookie names match by case.
      if (equals != std::string_view::npos && trim(pair.substr(0, equals)) == name) {
        values.push_back(trim(pair.substr(equals + 1)));
      }
    }
  }
  return values;
}

std::string originOf(std::string_view address) {
  const auto schemeEnd = address.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return "";
  const std::string scheme = lowerCase(address.substr(0, schemeEnd));
  std::string_view authority = address.substr(schemeEnd + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // What stands before an "@" is a user's name, which says nothing of where a page comes from.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string host = lowerCase(authority);
  if (host.empty()) return "";
  const std::string_view defaultPort = scheme == "http" ? ":80" : scheme == "https" ? ":443" : "";
  // The colon is part of the match: with http, "office.test:80" loses its port and
  // "office.test:8080" keeps it.
  if (!defaultPort.empty() && host.ends_with(defaultPort)) host.resize(host.size() - defaultPort.size());
  return fmt::format("{}://{}", scheme, host);
}

}  // namespace vardello
