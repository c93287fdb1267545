#pragma once

#include <string>
#include <vector>

#include "platform/database.h"

namespace vardello {

struct ListedName {
  std::int64_t id;
  std::string name;
};

// A table that is nothing but a list of unique names. Other tables hold copies of the names, which stay when
// a name is removed here.
class NameList {
 public:
  NameList(Sql table, Sql column) : table_(std::move(table)), column_(std::move(column)) {}

  // In the order in which they were added.
  std::vector<ListedName> all(Reader db) const;
  bool contains(Reader db, std::string_view name) const;

  // False when the name is there already.
  bool add(Writer db, std::string_view name) const;
  void remove(Writer db, std::int64_t id) const;

 private:
  Sql table_;
  Sql column_;
};

inline const NameList kDepartments("bumeng", "部门");
inline const NameList kDocumentTypes("leixing", "类型");
inline const NameList kAllowedPrefixes("yxfw", "允许访问");

}  // namespace vardello
