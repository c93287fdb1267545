#pragma once

#include <gumbo.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vardello::bodyfilter {

// Writes the text and the allowed elements and attributes under `root` as HTML from which a browser builds
// exactly the elements written. `pictures` are those that the reducer set aside. Gives nothing if the tree
// is deeper than browsers build, or the HTML grows beyond `sizeLimit`.
std::optional<std::string> writeAllowed(const GumboNode& root, std::span<const std::string_view> pictures,
                                        std::size_t sizeLimit);

}  // namespace vardello::bodyfilter
