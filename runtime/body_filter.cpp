#include "runtime/body_filter.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "runtime/body/reducer.h"
#include "runtime/body/tree.h"
#include "runtime/body/writer.h"

namespace vardello {
namespace {

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

// Gives nothing where the body is beyond bounds.
std::optional<std::string> withFormatting(std::string_view storedHtml) {
  const auto reduced = bodyfilter::reduce(storedHtml);
  if (!reduced) return std::nullopt;

  // A parser copies each unclosed <b> or <a> into every later paragraph, so a small body can swell.
  const std::size_t memoryLimit = std::min(kMegabyte + 200 * storedHtml.size(), 192 * kMegabyte);
  const std::size_t outputLimit = kMegabyte + 3 * storedHtml.size();

  bodyfilter::Tree tree(memoryLimit);
  const GumboNode* root = tree.parse(reduced->markup);
  if (root == nullptr) return std::nullopt;
  return bodyfilter::writeAllowed(*root, reduced->pictures, outputLimit);
}

}  // namespace

std::string filterBody(std::string_view storedHtml) {
  auto html = withFormatting(storedHtml);
  return html ? std::move(*html) : bodyfilter::reduceToText(storedHtml);
}

}  // namespace vardello
