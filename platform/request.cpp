#include "platform/request.h"

#include <fmt/format.h>

#include "platform/text.h"

namespace vardello {

std::optional<std::string> Fields::find(std::string_view name) const {
  const auto values = all(name);
  if (values.empty()) return std::nullopt;
  return fmt::to_string(fmt::join(values, ", "));
}

std::vector<std::string_view> Fields::all(std::string_view name) const {
  std::vector<std::string_view> values;
  for (const auto& [entryName, value] : entries_) {
    if (equalIgnoringCase(entryName, name)) values.emplace_back(value);
  }
  return values;
}

}  // namespace vardello
