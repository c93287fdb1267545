#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/database.h"

namespace vardello {

// An open SQLite connection with the statements prepared on it. Only the driver uses it, on one thread at a
// time.
class DatabaseHandle {
 public:
  // Opens a file that exists; it never creates one.
  DatabaseHandle(const std::filesystem::path& file, SourceLine at);

  sqlite3* get() const { return sqlite_.get(); }

  Recordset start(const Sql& sql, std::span<const SqlValue> values, SourceLine at);
  void run(const Sql& sql, SourceLine at) { start(sql, {}, at).next(); }
  void runScript(const Sql& script, SourceLine at) const;

  bool inTransaction() const { return sqlite3_get_autocommit(get()) == 0; }

  // Ends the transaction, if there is one. False when even that fails.
  bool rollBack() noexcept;

  std::thread::id lastThread;  // that borrowed it

 private:
  template <class Object>
  using Owned = std::unique_ptr<Object, int (*)(Object*)>;

  Owned<sqlite3> sqlite_{nullptr, sqlite3_close};
  std::unordered_map<std::string, Owned<sqlite3_stmt>> statements_;
};

// The failure of the last call on an SQLite connection.
Failure lastFailure(sqlite3* sqlite, SourceLine at);

}  // namespace vardello
