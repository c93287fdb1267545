#include "platform/database.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/database_handle.h"

namespace vardello {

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
  if (chosen == idle_.end()) --chosen;
  auto handle = std::move(*chosen);
  idle_.erase(chosen);
  handle->lastThread = std::this_thread::get_id();
  ++borrowed_;
  return handle;
}

void Database::giveBack(std::unique_ptr<DatabaseHandle> handle) {
  if (!handle->rollBack()) handle.reset();
  const std::lock_guard lock(mutex_);
  if (handle) idle_.push_back(std::move(handle));
  --borrowed_;
  returned_.notify_all();
}

Connection::Connection() = default;

Connection::~Connection() { close(); }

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

Transaction::Transaction(Connection& connection, SourceLine at) : connection_(connection) {
  DatabaseHandle& handle = connection.handle(at);
  handle.rollBack();  // leaves the state that the queries so far have seen
  turn_ = std::unique_lock(connection.database_->writing_);
  handle.run("BEGIN IMMEDIATE", at);
}

Transaction::~Transaction() {
  if (turn_.owns_lock() && connection_.handle_) connection_.handle_->rollBack();
}

void Transaction::commit(SourceLine at) {
  connection_.handle(at).run("COMMIT", at);
  turn_.unlock();
}

Recordset Reader::queryWith(const Sql& sql, std::span<const SqlValue> values) const {
  if (!handle_.inTransaction()) handle_.run("BEGIN", at_);
  return handle_.start(sql, values, at_);
}

std::optional<std::uint64_t> Reader::storedBytes(const char* table, const char* column,
                                                 std::int64_t row) const {
  if (!handle_.inTransaction()) handle_.run("BEGIN", at_);
  sqlite3_blob* blob = nullptr;
  const bool opened = sqlite3_blob_open(handle_.get(), "main", table, column, row, 0, &blob) == SQLITE_OK;
  const std::optional<std::uint64_t> bytes =
      opened ? std::optional<std::uint64_t>(sqlite3_blob_bytes(blob)) : std::nullopt;
  sqlite3_blob_close(blob);
  return bytes;
}

void Writer::executeScript(const Sql& script) const { handle_.runScript(script, at_); }

std::int64_t Writer::insertedId() const { return sqlite3_last_insert_rowid(handle_.get()); }

void Writer::requireChangedRow() const {
  if (sqlite3_changes64(handle_.get()) == 0) throw Failure::ofMissingRow(at_);
}

}  // namespace vardello
