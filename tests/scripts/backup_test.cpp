// scripts/backup, on the data folder of a running site.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/support/server_process.h"
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAre;

// The script's exit code.
int backUp(const fs::path& data, const fs::path& backup) {
  const pid_t id = ::fork();
  if (id == 0) {
    ::execl(VARDELLO_SOURCE_FOLDER "/scripts/backup", "backup", data.c_str(), backup.c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(id, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<fs::path> entries(const fs::path& folder) {
  return {fs::directory_iterator(folder), fs::directory_iterator()};
}

// As when it runs twice a day into the folder named for the day.
TEST(Backup, RunAgainIntoTheSameFolderHoldsTheSiteAsItIsThen) {
  const TestSite site;
  const fs::path data = site.server().folders.data;
  const TemporaryFolder backups;
  const fs::path backup = backups.path() / "vardello-2009-03-05";
  const fs::path database = backup / fs::relative(site.server().settings.DatabasePath, data);
  Client author = site.signIn("办公室");
  author.upload("议程.doc", "agenda");
  site.publish(author, {.title = "第一份"});
  const std::string attachment = site.sql("SELECT 附件 FROM news").at(0);
  ASSERT_EQ(backUp(data, backup), 0);
  ASSERT_TRUE(fs::exists(backup / attachment));

  site.publish({.title = "第二份"});
  fs::remove(data / attachment);
  ASSERT_EQ(backUp(data, backup), 0);
  EXPECT_THAT(runSql(database, "SELECT 标题 FROM news ORDER BY ID"), ElementsAre("第一份", "第二份"));
  EXPECT_FALSE(fs::exists(backup / attachment));
  EXPECT_THAT(entries(backup),
              UnorderedElementsAre(backup / "vardello.ini", backup / "upfile", database.parent_path()));
  EXPECT_THAT(entries(database.parent_path()), ElementsAre(database));

  // One that cannot copy the database leaves the last copy, and makes no empty database to copy.
  std::ofstream(data / "vardello.ini", std::ios::trunc) << "DatabasePath = Database/missing.asp\n";
  EXPECT_NE(backUp(data, backup), 0);
  EXPECT_FALSE(fs::exists(data / "Database/missing.asp"));
  EXPECT_THAT(runSql(database, "SELECT count(*) FROM news"), ElementsAre("2"));

  // The copy is a data folder that the server starts on.
  ServerProcess restored(backup);
  EXPECT_EQ(restored.visitor().get("index.asp").status, 200) << restored.errors();
}

}  // namespace
}  // namespace vardello::testing
