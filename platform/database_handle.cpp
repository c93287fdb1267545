#include "platform/database_handle.h"

#include <cstring>

namespace vardello {
namespace {

// How long to wait for another program, such as a backup, that holds the file's lock.
constexpr int kBusyTimeoutMilliseconds = 60'000;

// Runs after each commit, in place of SQLite's own checkpoint. That one gives way to readers, and a busy site
// always has some, so the log would keep growing. A long log is worth a short wait for them.
int shortenLog(void*, sqlite3* sqlite, const char* name, int pages) {
  constexpr int kUsualPages = 1000;
  constexpr int kTooManyPages = 4000;
  constexpr int kPatienceMilliseconds = 200;
  if (pages < kUsualPages) return SQLITE_OK;

  sqlite3_busy_timeout(sqlite, kPatienceMilliseconds);
  const int mode = pages < kTooManyPages ? SQLITE_CHECKPOINT_PASSIVE : SQLITE_CHECKPOINT_RESTART;
  sqlite3_wal_checkpoint_v2(sqlite, name, mode, nullptr, nullptr);
  sqlite3_busy_timeout(sqlite, kBusyTimeoutMilliseconds);
  return SQLITE_OK;  // the commit stands either way, and the next one tries again
}

void contains(sqlite3_context* call, int, sqlite3_value** arguments) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
  const auto* key = reinterpret_cast<const char*>(sqlite3_value_text(arguments[1]));
  sqlite3_result_int(call, text != nullptr && key != nullptr && strcasestr(text, key) != nullptr);
}

int bind(sqlite3_stmt* statement, int index, const SqlValue& parameter) {
  if (std::holds_alternative<std::monostate>(parameter.value)) return sqlite3_bind_null(statement, index);
  if (const auto* number = std::get_if<std::int64_t>(&parameter.value)) {
    return sqlite3_bind_int64(statement, index, *number);
  }
  const auto text = std::get<std::string_view>(parameter.value);
  // A view of nothing has no address, which SQLite would take for NULL.
  return sqlite3_bind_text64(statement, index, text.empty() ? "" : text.data(), text.size(),
                             SQLITE_TRANSIENT,  // NOLINT(performance-no-int-to-ptr): SQLite's own constant
                             SQLITE_UTF8);
}

}  // namespace

Failure lastFailure(sqlite3* sqlite, SourceLine at) {
  const int code = sqlite3_extended_errcode(sqlite);
  const int system = sqlite3_system_errno(sqlite);
  // Most writes that find no room say SQLITE_FULL; growing a file ahead of its writes fails as I/O, with the
  // system's reason.
  const bool diskFull =
      (code & 0xff) == SQLITE_FULL || ((code & 0xff) == SQLITE_IOERR && Failure::meansFullDisk(system));
  return diskFull ? Failure::ofFullDisk(code, sqlite3_errmsg(sqlite), at)
                  : Failure(code, sqlite3_errmsg(sqlite), at);
}

DatabaseHandle::DatabaseHandle(const std::filesystem::path& file, SourceLine at) {
  // Keeping memory statistics would make all threads share one lock.
  [[maybe_unused]] static const int configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

  sqlite3* opened = nullptr;
  const int result =
      sqlite3_open_v2(file.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite_.reset(opened);
  if (result != SQLITE_OK) throw lastFailure(opened, at);

  sqlite3_busy_timeout(opened, kBusyTimeoutMilliseconds);
  sqlite3_wal_hook(opened, shortenLog, nullptr);
  sqlite3_create_function(opened, "contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, contains,
                          nullptr, nullptr);
  runScript(R"(
    PRAGMA journal_mode = WAL;
    PRAGMA synchronous = FULL;
    PRAGMA journal_size_limit = 67108864;
    PRAGMA temp_store = MEMORY;)",
            at);
}

Recordset DatabaseHandle::start(const Sql& sql, std::span<const SqlValue> values, SourceLine at) {
  auto known = statements_.find(sql.text());
  if (known == statements_.end()) {
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v3(get(), sql.text().c_str(), -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) !=
        SQLITE_OK) {
      throw lastFailure(get(), at);
    }
    known = statements_.emplace(sql.text(), Owned<sqlite3_stmt>(prepared, sqlite3_finalize)).first;
  }

  sqlite3_stmt* const statement = known->second.get();
  Recordset rows(statement, at);
  int index = 0;
  for (const SqlValue& value : values) {
    if (bind(statement, ++index, value) != SQLITE_OK) throw lastFailure(get(), at);
  }
  return rows;
}

void DatabaseHandle::runScript(const Sql& script, SourceLine at) const {
  if (sqlite3_exec(get(), script.text().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw lastFailure(get(), at);
  }
}

bool DatabaseHandle::rollBack() noexcept {
  try {
    if (inTransaction()) run("ROLLBACK", {});
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace vardello
