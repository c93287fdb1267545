#pragma once

#include <functional>

#include "runtime/controls.h"

namespace vardello {

// A form that lists the names of a `NameList`, each with a link that deletes it, above a row that adds one.
struct NameTable {
  Url action;
  std::string_view heading;
  bool showsId = false;
  std::string_view whenEmpty;
  std::string_view deleteQuestion;
  std::function<Url(std::int64_t id)> deleteLink;
  Html fields;
  std::string_view message;  // why an addition was refused
};

Html nameTable(const NameTable& table, const std::vector<ListedName>& names);

}  // namespace vardello
