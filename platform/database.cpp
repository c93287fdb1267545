/*
 * Lends SQLite handles from a pool and runs reads and writes on them. A Connection borrows a
 * handle when opened and gives it back when closed or destroyed. A Reader begins a transaction at
 * its first query, and a Transaction ends that one, waits for the database's single writing turn
 * and begins its own. Work that is not committed is rolled back, at the latest when the handle
 * returns to the pool.
 */
#include "platform/database.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/database_handle.h"

namespace vardello {

// The statement is reset, not finalized, so it can run again. The bindings are cleared separately
// because sqlite3_reset keeps them.
void Recordset::Reset::operator()(sqlite3_stmt* statement) const {
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
}

bool Recordset::next() {
  const int result = sqlite3_step(statement_.get());
  if (result != SQLITE_ROW && result != SQLITE_DONE) {
    throw lastFailure(sqlite3_db_handle(statement_.get()), at_);
  }
  return result == SQLITE_ROW;
}

Recordset& Recordset::requireRow() {
  if (!next()) throw Failure::ofMissingRow(at_);
  return *this;
}

std::int64_t Recordset::number(int column) const { return sqlite3_column_int64(statement_.get(), column); }

// The text is fetched before its length, since fetching may convert the value and change its size.
// A NULL gives an empty view. The view holds only until the statement is stepped or reset.
std::string_view Recordset::view(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), column))};
}

Moment Recordset::moment(int dateColumn, int timeColumn) const {
  const auto parsed = parseMoment(view(dateColumn), view(timeColumn));
  if (!parsed) throw Failure(Failure::kBadValue, "记录中的日期或时间无效", at_);
  return *parsed;
}

Database::Database(std::filesystem::path file) : file_(std::move(file)) {}

Database::~Database() { closeAll(); }

// Device and inode tell a replaced file from the one opened before, even under the same name. A
// file that cannot be examined has no identity.
std::optional<Database::FileIdentity> Database::identify() const {
  struct stat status {};
  if (::stat(file_.c_str(), &status) != 0) return std::nullopt;
  return FileIdentity(status.st_dev, status.st_ino);
}

void Database::closeAll() {
  // SQLite leaves the log of a file that has been moved away where it is, and would replay it into whatever
  // file takes that name. So the log is emptied into the file that it belongs to.
  if (!idle_.empty()) {
    sqlite3_wal_checkpoint_v2(idle_.back()->get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  }
  idle_.clear();
}

std::unique_ptr<DatabaseHandle> Database::borrow(SourceLine at) {
  auto present = identify();
  std::unique_lock lock(mutex_);
  // A write through a handle to a removed or replaced file would be acknowledged and lost.
  while (present != identity_) {
    // Handles to the old file must all come back before the pool is emptied. The wait lets go of
    // the mutex, so the file and the borrowed count are both looked at again afterwards.
    if (borrowed_ > 0) returned_.wait(lock);
    present = identify();
    if (borrowed_ == 0 && present != identity_) {
      closeAll();
      identity_ = present;
    }
  }

  if (idle_.empty()) idle_.push_back(std::make_unique<DatabaseHandle>(file_, at));
  // The handle that this thread had last is still in its core's cache.
  auto chosen = std::ranges::find(idle_, std::this_thread::get_id(), &DatabaseHandle::lastThread);
  // With no handle of this thread's own, the last in the list is taken; the step back is valid
  // because the list was just made non-empty.
  if (chosen == idle_.end()) --chosen;
  auto handle = std::move(*chosen);
  idle_.erase(chosen);
  handle->lastThread = std::this_thread::get_id();
  ++borrowed_;
  return handle;
}

void Database::giveBack(std::unique_ptr<DatabaseHandle> handle) {
  // A handle that cannot be rolled back is destroyed instead of pooled, but it still counts as
  // returned, or a borrower waiting for a replaced file would wait forever.
  if (!handle->rollBack()) handle.reset();
  const std::lock_guard lock(mutex_);
  if (handle) idle_.push_back(std::move(handle));
  --borrowed_;
  returned_.notify_all();
}

Connection::Connection() = default;

Connection::~Connection() { close(); }

// Opening again first returns the handle already held. If borrowing throws, the connection stays
// closed.
void Connection::open(Database& database, SourceLine at) {
  close();
  handle_ = database.borrow(at);
  database_ = &database;
}

void Connection::close() {
  if (handle_) database_->giveBack(std::move(handle_));
}

DatabaseHandle& Connection::handle(SourceLine at) const {
  if (!handle_) throw Failure(SQLITE_CANTOPEN, "数据库未打开", at);
  return *handle_;
}

// The rollback has to come first, since SQLite refuses a BEGIN inside an open transaction. Writers
// then queue on the mutex instead of colliding at SQLite's own lock. If BEGIN throws, the
// destruction of turn_ passes the turn on.
Transaction::Transaction(Connection& connection, SourceLine at) : connection_(connection) {
  DatabaseHandle& handle = connection.handle(at);
  handle.rollBack();  // leaves the state that the queries so far have seen
  turn_ = std::unique_lock(connection.database_->writing_);
  handle.run("BEGIN IMMEDIATE", at);
}

// Still owning the turn means that no commit succeeded. The rollback runs before turn_ is
// destroyed, so the next writer starts only after it.
Transaction::~Transaction() {
  if (turn_.owns_lock() && connection_.handle_) connection_.handle_->rollBack();
}

void Transaction::commit(SourceLine at) {
  connection_.handle(at).run("COMMIT", at);
  turn_.unlock();
}

// The transaction stays open after the query, so later queries on the handle see the same state of
// the database until it is rolled back.
Recordset Reader::queryWith(const Sql& sql, std::span<const SqlValue> values) const {
  if (!handle_.inTransaction()) handle_.run("BEGIN", at_);
  return handle_.start(sql, values, at_);
}

std::optional<StoredDigest> Reader::storedDigest(const char* table, const char* column,
                                                 std::int64_t row) const {
  if (!handle_.inTransaction()) handle_.run("BEGIN", at_);
  const std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> blob(
      [&]() -> sqlite3_blob* {
        sqlite3_blob* opened = nullptr;
        if (sqlite3_blob_open(handle_.get(), "main", table, column, row, 0, &opened) == SQLITE_OK) {
          return opened;
        }
        sqlite3_blob_close(opened);
        return nullptr;
      }(),
      sqlite3_blob_close);
  // A failure to open, such as for a missing row or a NULL value, counts as having no digest,
  // while a failed read further on throws.
  if (!blob) return std::nullopt;

  const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> hash(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1) {
    throw Failure(Failure::kInternal, "无法计算摘要", at_);
  }
  StoredDigest digest{.bytes = static_cast<std::uint64_t>(sqlite3_blob_bytes(blob.get()))};
  std::array<unsigned char, 65536> piece{};
  // Hashes piece by piece, so the whole value is not held here at once: 150000 bytes are read as
  // 65536, 65536 and 18928. An empty value skips the loop and gets the digest of no input.
  for (std::uint64_t done = 0; done < digest.bytes;) {
    const int size = static_cast<int>(std::min<std::uint64_t>(piece.size(), digest.bytes - done));
    if (sqlite3_blob_read(blob.get(), piece.data(), size, static_cast<int>(done)) != SQLITE_OK) {
      throw lastFailure(handle_.get(), at_);
    }
    EVP_DigestUpdate(hash.get(), piece.data(), static_cast<std::size_t>(size));
    done += static_cast<std::uint64_t>(size);
  }
  EVP_DigestFinal_ex(hash.get(), digest.sha256.data(), nullptr);
  return digest;
}

void Writer::executeScript(const Sql& script) const { handle_.runScript(script, at_); }

std::int64_t Writer::insertedId() const { return sqlite3_last_insert_rowid(handle_.get()); }

// SQLite reports the count of the latest insert, update or delete on this handle, so this must
// directly follow the statement that it checks.
void Writer::requireChangedRow() const {
  if (sqlite3_changes64(handle_.get()) == 0) throw Failure::ofMissingRow(at_);
}

}  // namespace vardello
