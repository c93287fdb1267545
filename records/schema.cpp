/*
 * Builds a new database under a draft name in the target folder and gives it its final name only
 * after it is filled and flushed. Verifying works on a database already open and checks its
 * version number before its contents.
 */
#include "records/schema.h"

#include "platform/file.h"
#include "records/schema.sql.h"

namespace vardello::schema {
namespace {

constexpr std::int64_t kVersion = 1;

// The connection is local, so it is gone before the caller flushes and renames the file.
void fill(const std::filesystem::path& file, const NewAccount& firstAccount) {
  Database database(file);
  Connection connection;
  connection.open(database);
  Transaction transaction(connection);
  Writer(transaction).executeScript(embedded::schema_sql);
  accounts::create(transaction, firstAccount);
  transaction.commit();
}

}  // namespace

void create(const std::filesystem::path& file, const NewAccount& firstAccount) {
  // SQLite would replay the log of a lost database into the new one.
  if (std::filesystem::exists(file.native() + "-wal")) {
    throw Failure(Failure::kInternal, "it is missing, but its -wal file is there; restore it or remove that");
  }
  std::filesystem::create_directories(file.parent_path());
  DraftFile::removeLeftovers(file.parent_path());
  DraftFile draft(file.parent_path());
  fill(draft.path(), firstAccount);
  draft.flush();
  if (!draft.keepAs(file.filename())) throw Failure(Failure::kInternal, "something else has its name");
}

void verify(Reader db) {
  if (db.number("PRAGMA user_version") != kVersion) {
    throw Failure(Failure::kInternal, "it is not a database of this version of Vardello");
  }
  // The 1 ends the check at the first problem found; a sound database gives the single row "ok".
  if (db.query("PRAGMA quick_check(1)").requireRow().view(0) != "ok") {
    throw Failure(Failure::kInternal, "it is damaged; restore it from a backup");
  }
}

}  // namespace vardello::schema
