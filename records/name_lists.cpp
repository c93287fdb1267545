/*
 * Lists, looks up, adds and deletes the names in one table, whose own name and column are joined
 * into the SQL while names and ids are bound as values.
 */
#include "records/name_lists.h"

namespace vardello {

std::vector<ListedName> NameList::all(Reader db) const {
  return readAll(db.query("SELECT id, " + column_ + " FROM " + table_ + " ORDER BY id"),
                 [](const Recordset& row) {
                   return ListedName{row.number(0), row.text(1)};
                 });
}

bool NameList::contains(Reader db, std::string_view name) const {
  return db.query("SELECT 1 FROM " + table_ + " WHERE " + column_ + " = ?", name).next();
}

bool NameList::add(Writer db, std::string_view name) const {
  // Looking first lets a duplicate come back as false without an insert being tried.
  if (contains(db, name)) return false;
  db.execute("INSERT INTO " + table_ + " (" + column_ + ") VALUES (?)", name);
  return true;
}

void NameList::remove(Writer db, std::int64_t id) const {
  db.execute("DELETE FROM " + table_ + " WHERE id = ?", id);
}

}  // namespace vardello
