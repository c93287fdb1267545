#pragma once

#include <span>
#include <string_view>

#include "platform/page_component.h"
#include "runtime/page.h"

namespace vardello {

struct Route {
  std::string_view path;  // one that ends in "/" stands for everything beneath it
  void (*run)(const ObjectContext& context, const SiteStores& stores, std::string_view path);
  bool takesUpload = false;  // from those who may publish
};

std::span<const Route> routes();

// Null when no page has this path. Letter case does not count.
const Route* findRoute(std::string_view path);

}  // namespace vardello
