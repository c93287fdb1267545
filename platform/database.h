// The database driver: SQLite behind a connection, a recordset and a transaction.
//
// Whatever fails throws a `Failure`. Values reach a statement only as bound parameters. Beside SQLite's own
// functions a statement may call `contains(text, key)`: a literal search that ignores the case of Latin
// letters.
#pragma once

#include <array>
#include <concepts>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/calendar.h"
#include "platform/failure.h"

struct sqlite3_stmt;

namespace vardello {

// The text of a statement. It can be put together from literals only.
class Sql {
 public:
  template <std::size_t Size>
  Sql(const char (&literal)[Size]) : text_(literal, Size - 1) {}

  Sql& operator+=(const Sql& more) {
    text_ += more.text_;
    return *this;
  }
  friend Sql operator+(Sql left, const Sql& right) {
    left += right;
    return left;
  }

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A parameter of a statement. A text is only viewed, until the statement has been started.
struct SqlValue {
  SqlValue(std::integral auto number) : value(static_cast<std::int64_t>(number)) {}
  SqlValue(std::string_view text) : value(text) {}
  SqlValue(const char* text) : value(std::string_view(text)) {}
  SqlValue(const std::string& text) : value(std::string_view(text)) {}
  SqlValue(const std::optional<std::string>& text) {
    if (text) value = std::string_view(*text);
  }

  std::variant<std::monostate, std::int64_t, std::string_view> value;
};

// The rows of a running query, read forwards. It must end before its connection runs the same statement
// again, begins a transaction or closes.
class Recordset {
 public:
  Recordset(sqlite3_stmt* statement, SourceLine at) : statement_(statement), at_(at) {}

  // Moves to the first row, then to each next one. False at the end.
  bool next();

  // Moves to the first row, and fails when there is none.
  Recordset& requireRow();

  // A null reads as 0 or as the empty text. A view lasts until the next move.
  std::int64_t number(int column) const;
  std::string_view view(int column) const;
  std::string text(int column) const { return std::string(view(column)); }

  // A moment that is stored as a date and a time of day. Fails when they are none.
  Moment moment(int dateColumn, int timeColumn) const;

 private:
  struct Reset {
    void operator()(sqlite3_stmt* statement) const;
  };
  std::unique_ptr<sqlite3_stmt, Reset> statement_;
  SourceLine at_;
};

// What a stored text or blob holds, told apart from any other value without keeping it: its size and its
// SHA-256.
struct StoredDigest {
  std::uint64_t bytes = 0;
  std::array<unsigned char, 32> sha256{};

  friend bool operator==(const StoredDigest&, const StoredDigest&) = default;
  friend bool operator<(const StoredDigest& left, const StoredDigest& right) {
    return std::tie(left.bytes, left.sha256) < std::tie(right.bytes, right.sha256);
  }
};

class DatabaseHandle;

// One database file and the open handles to it, which connections borrow. Safe across threads.
class Database {
 public:
  explicit Database(std::filesystem::path file);
  ~Database();

 private:
  friend class Connection;
  friend class Transaction;
  using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;  // device and inode

  std::unique_ptr<DatabaseHandle> borrow(SourceLine at);
  void giveBack(std::unique_ptr<DatabaseHandle> handle);
  std::optional<FileIdentity> identify() const;
  void closeAll();

  const std::filesystem::path file_;
  std::mutex writing_;  // writers queue here, which is fairer and faster than polling SQLite's lock
  std::mutex mutex_;    // guards the members below
  std::condition_variable returned_;
  std::optional<FileIdentity> identity_;  // of the file to which all handles belong
  std::vector<std::unique_ptr<DatabaseHandle>> idle_;
  int borrowed_ = 0;
};

// A request's own connection, for one thread. Its queries all see the same state of the database, until a
// transaction moves it on.
class Connection {
 public:
  Connection();
  ~Connection();

  void open(Database& database, SourceLine at = {});
  void close();
  bool isOpen() const { return handle_ != nullptr; }

 private:
  friend class Reader;
  friend class Transaction;
  DatabaseHandle& handle(SourceLine at) const;

  Database* database_ = nullptr;
  std::unique_ptr<DatabaseHandle> handle_;
};

// The sole right to write, until `commit` has put the writes on the disk. Without a commit they are undone.
class Transaction {
 public:
  explicit Transaction(Connection& connection, SourceLine at = {});
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  void commit(SourceLine at = {});

 private:
  friend class Writer;
  Connection& connection_;
  std::unique_lock<std::mutex> turn_;
};

// What a function that reads is given in place of the connection. It notes the line on which it was made from
// one, so that a failure points at the caller's statement.
class Reader {
 public:
  Reader(Connection& connection, SourceLine at = {}) : handle_(connection.handle(at)), at_(at) {}

  Recordset queryWith(const Sql& sql, std::span<const SqlValue> values) const;

  template <class... Values>
  Recordset query(const Sql& sql, const Values&... values) const {
    const std::initializer_list<SqlValue> list{SqlValue(values)...};
    return queryWith(sql, list);
  }

  // The first column of the first row, which must exist.
  template <class... Values>
  std::int64_t number(const Sql& sql, const Values&... values) const {
    return query(sql, values...).requireRow().number(0);
  }

  // The digest of a text or blob, read in pieces, so that a large value is never held whole; nothing when
  // there is no such row, or it holds neither. The names are the code's own.
  std::optional<StoredDigest> storedDigest(const char* table, const char* column, std::int64_t row) const;

 protected:
  DatabaseHandle& handle_;
  SourceLine at_;
};

// The same for a function that writes, which therefore cannot be called outside a transaction.
class Writer : public Reader {
 public:
  Writer(Transaction& transaction, SourceLine at = {}) : Reader(transaction.connection_, at) {}

  template <class... Values>
  void execute(const Sql& sql, const Values&... values) const {
    query(sql, values...).next();
  }

  // The same for a statement that is meant for one row, and fails when that is not there.
  template <class... Values>
  void changeOne(const Sql& sql, const Values&... values) const {
    execute(sql, values...);
    requireChangedRow();
  }

  // Runs several statements that take no values.
  void executeScript(const Sql& script) const;

  std::int64_t insertedId() const;

 private:
  void requireChangedRow() const;
};

// All remaining rows, each made into a value by `read`.
template <class Read>
auto readAll(Recordset rows, Read read) {
  std::vector<decltype(read(rows))> values;
  while (rows.next()) values.push_back(read(rows));
  return values;
}

// The first row made into a value by `read`, or nothing.
template <class Read>
auto readFirst(Recordset rows, Read read) {
  return rows.next() ? std::optional(read(rows)) : std::nullopt;
}

}  // namespace vardello
