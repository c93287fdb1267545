#include "runtime/body_filter.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "runtime/body_reducer.h"
#include "runtime/body_tree.h"
#include "runtime/body_writer.h"

namespace vardello {
namespace {

using namespace bodyfilter;

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

std::optional<std::string> rewrite(const ReducedBody& body, std::size_t memoryLimit,
                                   std::size_t outputLimit) {
  Tree tree(memoryLimit);
  const GumboNode* root = tree.parse(body.markup);
  if (root == nullptr) return std::nullopt;
  return writeAllowed(*root, body.pictures, outputLimit);
}

}  // namespace

std::string filterBody(std::string_view storedHtml) {
  if (const auto reduced = reduce(storedHtml)) {
    // A parser copies each unclosed <b> or <a> into every later paragraph, so a small body can swell.
    const std::size_t memoryLimit = std::min(kMegabyte + 200 * storedHtml.size(), 192 * kMegabyte);
    const std::size_t outputLimit = kMegabyte + 3 * storedHtml.size();
    if (auto html = rewrite(*reduced, memoryLimit, outputLimit)) return std::move(*html);
  }
  // One block of text cannot swell, so it needs no limits.
  return rewrite(reduceToText(storedHtml), SIZE_MAX, SIZE_MAX).value();
}

}  // namespace vardello
