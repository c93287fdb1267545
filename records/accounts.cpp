/*
 * Reads and writes the rows of `user`. Queries that return accounts start from one shared column
 * list and pass their rows through one positional reader, so the two must agree on the order of
 * the columns. The digest is not among those columns: it is only compared inside a query or
 * written. Receipts in `qsnews` hold a copy of the digest, so a new one is written to both tables.
 */
#include "records/accounts.h"

namespace vardello {

AccountClass parseAccountClass(std::string_view text) {
  for (const auto known : kAccountClasses) {
    // Compares with the exact text that storing writes: "3" gives `SuperAdministrator`, while
    // "03", " 3" and "0" fall through to `None`.
    if (text == storedText(known)) return known;
  }
  return AccountClass::None;
}

std::string storedText(AccountClass accountClass) { return std::to_string(static_cast<int>(accountClass)); }

namespace accounts {
namespace {

const Sql kSelect = "SELECT id, 用户类别, 用户名, 单位, 部门, 序号 FROM user ";

Account read(const Recordset& row) {
  return {row.number(0), parseAccountClass(row.view(1)), row.text(2), row.text(3), row.text(4),
          row.number(5)};
}

}  // namespace

std::optional<Account> withName(Reader db, std::string_view name) {
  return readFirst(db.query(kSelect + "WHERE 用户名 = ?", name), read);
}

std::optional<Account> withUnit(Reader db, std::string_view unit) {
  return readFirst(db.query(kSelect + "WHERE 单位 = ?", unit), read);
}

std::optional<Account> withPassword(Reader db, std::string_view name, std::string_view digest) {
  return readFirst(db.query(kSelect + "WHERE 用户名 = ? AND 密码 = ?", name, digest), read);
}

std::int64_t count(Reader db) { return db.number("SELECT count(*) FROM user"); }

// The id settles ties in 序号, so that successive pages neither repeat nor skip an account.
std::vector<Account> inOrder(Reader db, Slice slice) {
  return readAll(db.query(kSelect + "ORDER BY 序号, id LIMIT ? OFFSET ?", slice.limit, slice.offset), read);
}

std::vector<Account> inDepartment(Reader db, std::string_view department) {
  return readAll(db.query(kSelect + "WHERE 部门 = ? ORDER BY id", department), read);
}

std::vector<Account> possibleReceivers(Reader db, std::string_view sender,
                                       const std::optional<std::string>& department) {
  // The '3' must stay equal to `storedText(AccountClass::SuperAdministrator)`. A null department
  // makes `coalesce` compare the column with itself, which holds for each row whose 部门 is not
  // null.
  return readAll(
      db.query(kSelect + "WHERE 用户类别 <> '3' AND 单位 <> ? AND 部门 = coalesce(?, 部门) ORDER BY id",
               sender, department),
      read);
}

void create(Writer db, const NewAccount& account) {
  db.execute("INSERT INTO user (用户类别, 用户名, 密码, 单位, 部门, 序号) VALUES (?, ?, ?, ?, ?, ?)",
             account.classText, account.name, account.digest, account.unit, account.department,
             account.order);
}

// The sign-in name only finds the row. Neither it nor the unit is written, because receipts and
// documents hold copies of them.
void change(Writer db, std::string_view name, AccountClass accountClass, std::string_view department,
            std::int64_t order) {
  db.execute("UPDATE user SET 用户类别 = ?, 部门 = ?, 序号 = ? WHERE 用户名 = ?", storedText(accountClass),
             department, order, name);
}

void setPassword(Writer db, std::string_view name, std::string_view digest,
                 const std::optional<std::string>& unit) {
  // Both updates share this text, so they pick accounts and receipts by the same rule. A null unit
  // leaves the name as the only real condition.
  const Sql change = "SET 密码 = ? WHERE 用户名 = ? AND 单位 = coalesce(?, 单位)";
  db.execute("UPDATE user " + change, digest, name, unit);
  // One look-up per document is far cheaper than reading all receipts, and needs no further index that every
  // publication would have to keep up.
  db.execute("UPDATE qsnews " + change + " AND reid IN (SELECT ID FROM news)", digest, name, unit);
}

void remove(Writer db, std::int64_t id) { db.changeOne("DELETE FROM user WHERE id = ?", id); }

}  // namespace accounts
}  // namespace vardello
