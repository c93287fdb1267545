#include "runtime/body_filter.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "runtime/body/reducer.h"
#include "runtime/body/tree.h"
#include "runtime/body/writer.h"
#include "runtime/page.h"

namespace vardello {
namespace {

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

// Gives nothing where the body is beyond bounds, and says so in `roomWasRefused` when only the visitor's
// share was.
std::optional<std::string> withFormatting(std::string_view storedHtml, bool& roomWasRefused) {
  const auto reduced = bodyfilter::reduce(storedHtml);
  if (!reduced) return std::nullopt;

  // A parser copies each unclosed <b> or <a> into every later paragraph, so a small body can swell.
  const std::size_t memoryLimit = std::min(kMegabyte + 200 * storedHtml.size(), 192 * kMegabyte);
  const std::size_t outputLimit = kMegabyte + 3 * storedHtml.size();

  bodyfilter::Tree tree(memoryLimit);
  const GumboNode* root = tree.parse(reduced->markup);
  roomWasRefused = tree.roomWasRefused();
  if (root == nullptr) return std::nullopt;
  return bodyfilter::writeAllowed(*root, reduced->pictures, outputLimit);
}

}  // namespace

FilteredBody filterBodyForAll(std::string_view storedHtml) {
  // The markup that it reduces the body to, and the text that it writes, are each about as large as the
  // body while it works.
  WorkingMemory copies;
  copies.grow(2 * storedHtml.size());
  bool roomWasRefused = false;
  auto html = withFormatting(storedHtml, roomWasRefused);
  if (html) return {std::move(*html)};
  return {bodyfilter::reduceToText(storedHtml), !roomWasRefused};
}

std::string filterBody(std::string_view storedHtml) { return filterBodyForAll(storedHtml).markup; }

}  // namespace vardello
