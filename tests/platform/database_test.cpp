/*
 * Runs the database driver on a real file while threads, other connections and outside programs
 * change or replace it. countUp() takes the driver's whole path, from opening a connection through
 * a transaction's read and write to the commit, while runSql() reaches the same file by its path,
 * as another program would. A single number in the table counter tells which writes took effect.
 */
#include "platform/database.h"

#include <fstream>
#include <thread>

#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

namespace fs = std::filesystem;

struct DatabaseDriver : ::testing::Test {
  DatabaseDriver() { create(file, 0); }

  static void create(const fs::path& path, int count) {
    std::ofstream(path).close();
    runSql(path, "CREATE TABLE counter AS SELECT " + std::to_string(count) + " AS n");
  }

  // Reads and then writes within one transaction, so two callers that both read the same number
  // before either wrote would lose a count.
  void countUp() {
    Connection connection;
    connection.open(database);
    Transaction transaction(connection);
    const auto before = Reader(connection).number("SELECT n FROM counter");
    Writer(transaction).execute("UPDATE counter SET n = ?", before + 1);
    transaction.commit();
  }

  static std::string countIn(const fs::path& path) { return runSql(path, "SELECT n FROM counter").at(0); }

  // The order matters: the path is built from the folder, and the database from the path.
  TemporaryFolder folder;
  const fs::path file = folder.path() / "database";
  Database database{file};
};

TEST_F(DatabaseDriver, WritersWaitForEachOtherAndForOtherPrograms) {
  {
    std::vector<std::jthread> writers(8);
    for (auto& writer : writers) {
      writer = std::jthread([&] {
        for (int i = 0; i < 10; ++i) EXPECT_NO_THROW(countUp());
      });
    }
    countUp();
    for (int i = 0; i < 10; ++i) runSql(file, "UPDATE counter SET n = n + 100");
  }
  // 8 threads add 10 each, the main thread 1 and the other program 10 times 100: 80 + 1 + 1000.
  // The block has joined the threads by now.
  EXPECT_EQ(countIn(file), "1081");
}

TEST_F(DatabaseDriver, NoTransactionOutlivesItsConnection) {
  Connection connection;
  connection.open(database);
  {
    Transaction unfinished(connection);
    Writer(unfinished).execute("UPDATE counter SET n = 5");
    EXPECT_THROW(Writer(unfinished).execute("UPDATE missing SET n = 5"), Failure);
  }
  EXPECT_EQ(Reader(connection).number("SELECT n FROM counter"), 0);
  runSql(file, "UPDATE counter SET n = 7");
  EXPECT_EQ(Reader(connection).number("SELECT n FROM counter"), 0) << "one request sees one state";

  // Opening again ends the state that the first read had fixed, so the 7 written meanwhile
  // appears.
  connection.open(database);
  EXPECT_EQ(Reader(connection).number("SELECT n FROM counter"), 7);
}

TEST_F(DatabaseDriver, AConnectionClosedInATransactionUndoesIt) {
  {
    Connection connection;
    connection.open(database);
    Transaction transaction(connection);
    Writer(transaction).execute("UPDATE counter SET n = 5");
    connection.close();
    EXPECT_THROW(transaction.commit(), Failure);
  }
  countUp();
  EXPECT_EQ(countIn(file), "1");
}

TEST_F(DatabaseDriver, FollowsTheFileThatHasTheNameNow) {
  countUp();
  const fs::path movedAway = folder.path() / "old";
  fs::rename(file, movedAway);
  // With the name gone, opening must fail and not create an empty database in its place.
  EXPECT_THROW(countUp(), Failure);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(countIn(movedAway), "1");

  // First where there is no file, then over one that is in use.
  for (const int restored : {100, 200}) {
    create(folder.path() / "backup", restored);
    fs::rename(folder.path() / "backup", file);
    countUp();
    EXPECT_EQ(countIn(file), std::to_string(restored + 1));
  }
}

}  // namespace
}  // namespace vardello::testing
