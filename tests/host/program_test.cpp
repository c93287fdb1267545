// The built program, as an operator meets it.
#include <fmt/format.h>

#include <fstream>

#include "tests/support/server_process.h"
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

namespace fs = std::filesystem;

// Each line of the log begins with the local time.
const std::string kTime = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";

// Each test gets a temporary folder of its own. The data folder inside it does not exist until the
// program or the test creates it, so a test can also check that nothing was created.
struct Program : ::testing::Test {
  static Reply signIn(Client&& client, const std::string& password) {
    return client.post("admin.asp", {{"user", "admin"}, {"password", password}});
  }

  // Port 0 stands for a server that never began to serve. The pattern must match the whole error
  // output, so a second line would fail it as surely as a missing reason.
  static void expectRefusal(ServerProcess&& server, const std::string& reason) {
    // A failure here leaves only this helper; the calling test goes on with its next step.
    ASSERT_EQ(server.port(), 0) << reason;
    EXPECT_EQ(server.exitCode(), 1);
    EXPECT_THAT(server.errors(),
                AllOf(::testing::MatchesRegex(kTime + " - vardello: [^\n]+\n"), HasSubstr(reason)));
  }

  // It must stay declared before data, whose initial value is built from its path.
  TemporaryFolder folder;
  const fs::path data = folder.path() / "data";
};

TEST_F(Program, AFirstStartFromAnyFolderCreatesTheSite) {
  // The data folder is given as a relative path, so this start also shows that it is resolved
  // against the working folder.
  ServerProcess server("data", {.workingFolder = folder.path()});
  EXPECT_THAT(server.output(), AllOf(HasSubstr("Created the database"), Not(HasSubstr("secret"))));
  EXPECT_THAT(signIn(server.visitor(), "secret"), RedirectsTo("list.asp"));
  EXPECT_EQ(server.visitor().get("images/top.jpg").status, 200);
  EXPECT_EQ(server.stop(SIGINT), 0);
  EXPECT_THAT(server.errors(), IsEmpty());

  EXPECT_TRUE(fs::is_directory(data / "upfile"));
  EXPECT_THAT(readFile(data / "vardello.ini"),
              AllOf(HasSubstr("DatabasePath = Database/" + databaseIn(data).filename().native()),
                    HasSubstr("SessionTimeoutMinutes = 120"), HasSubstr("UploadLimitMB = 50"),
                    HasSubstr("IP addresses and localhost are always answered.\nHostNames =\n")));
  // The rows of both statements come back in one list, columns joined by a bar: four of config,
  // then the one user.
  EXPECT_THAT(runSql(databaseIn(data), "SELECT * FROM config; SELECT 用户名, 用户类别 FROM user"),
              ElementsAre("1|0", "2|0", "3|-1", "4|-1", "admin|3"));
}

TEST_F(Program, ShowsARandomPasswordOnceAndKeepsIt) {
  // An empty variable counts as no password given, so the program makes one up.
  ServerProcess first(data, {.environment = {{"VARDELLO_ADMIN_PASSWORD", ""}}});
  const std::string password = between(first.output(), "shown only now: ", "\n").at(0);
  EXPECT_EQ(first.stop(), 0);

  const ServerProcess second(data);
  // The whole output must be this one line, which leaves no room for the password to be shown
  // again.
  EXPECT_THAT(second.output(), ::testing::MatchesRegex("Vardello is serving [^\n]+\n"));
  EXPECT_THAT(signIn(second.visitor(), password), RedirectsTo("list.asp"));
  EXPECT_THAT(signIn(second.visitor(), "secret"), Alerts(HasSubstr("密码错误")));
}

TEST_F(Program, TakesOnlyAFirstPasswordThatTheSignInFormTakes) {
  // The first is one character too long. The second has an allowed length, but nothing is left of
  // it once the spaces around a password are dropped.
  for (const std::string& refused : {std::string(21, 'a'), std::string("   ")}) {
    expectRefusal(ServerProcess(data, {.environment = {{"VARDELLO_ADMIN_PASSWORD", refused}}}),
                  "VARDELLO_ADMIN_PASSWORD must have 1 to 20 characters");
    // databaseIn throws when it finds no database, so the refusal came before one was created.
    EXPECT_THROW(databaseIn(data), std::exception);
  }
  // 2 + 18 = 20 characters, though 24 bytes in UTF-8: the limit counts characters. The spaces
  // added around it below do not count.
  const std::string longest = "密码" + std::string(18, 'a');
  const ServerProcess server(data, {.environment = {{"VARDELLO_ADMIN_PASSWORD", " " + longest + " "}}});
  EXPECT_THAT(signIn(server.visitor(), longest), RedirectsTo("list.asp"));
}

TEST_F(Program, AnswersHelpAndVersionWithoutStarting) {
  for (const auto& [argument, answer] : {std::pair("--help", "--listen"), {"--version", "Vardello 1."}}) {
    ServerProcess server(data, {.arguments = {argument}});
    EXPECT_EQ(server.exitCode(), 0);
    EXPECT_THAT(server.output(), HasSubstr(answer));
  }
  EXPECT_FALSE(fs::exists(data));
}

TEST_F(Program, RefusesABusyPortABadArgumentAndAnUnusableFolder) {
  // Port 0 lets the system pick a free port, which stays taken while this listener lives.
  const Listener other("127.0.0.1:0");
  expectRefusal(ServerProcess(data, {.listen = fmt::format("127.0.0.1:{}", other.port)}), "already in use");
  // One above the highest port, 65535.
  expectRefusal(ServerProcess(data, {.listen = "127.0.0.1:65536"}), "ADDRESS:PORT");
  expectRefusal(ServerProcess(data, {.arguments = {"--port"}}), "--port");
  EXPECT_FALSE(fs::exists(data));

  std::ofstream(data) << "a file";
  expectRefusal(ServerProcess(data), "cannot use the data folder");
}

TEST_F(Program, RefusesABadSetting) {
  const std::pair<const char*, const char*> kCases[] = {
      {"SessionTimeoutMinutes = 0", "SessionTimeoutMinutes"},
      {"UploadLimitMB = much", "UploadLimitMB"},
      {"ProxyAddresses = 10.0.0.1, gateway", "gateway"},
      {"HostNames = office.test, https://office.test", "https://office.test"},
      {"FoterText = a", "FoterText"},
      {"just words", "line 2"},
      {"DatabasePath = upfile/a.asp", "DatabasePath"}};
  fs::create_directory(data);
  for (const auto& [line, reason] : kCases) {
    std::ofstream(data / "vardello.ini") << "DatabasePath = a.asp\n" << line << '\n';
    expectRefusal(ServerProcess(data), reason);
  }
}

TEST_F(Program, RefusesADamagedDatabaseAndLeavesItAlone) {
  ServerProcess(data).stop();
  const fs::path database = databaseIn(data);
  const std::string sound = readFile(database);
  // Bytes that are no database at all, a file cut in half, and one of the right size whose last
  // 4096 bytes are overwritten.
  for (const std::string& damaged : {std::string(8192, 'x'), sound.substr(0, sound.size() / 2),
                                     std::string(sound).replace(sound.size() - 4096, 4096, 4096, 'x')}) {
    std::ofstream(database) << damaged;
    expectRefusal(ServerProcess(data), "cannot use the database");
    EXPECT_TRUE(readFile(database) == damaged);
  }
}

TEST_F(Program, FinishesARunningRequestBeforeItStops) {
  ServerProcess server(data);
  Client admin = server.visitor();
  admin.post("admin.asp", {{"user", "admin"}, {"password", "secret"}});
  admin.headers["Expect"] = "100-continue";
  const std::string form = "bumeng=last";
  Socket running(server.port());
  running.send(admin.head("POST", "edit_config.asp", "application/x-www-form-urlencoded", form.size()));
  // The interim answer proves that the server has taken up the request and waits for its form; a
  // signal sent earlier could arrive before the request did.
  ASSERT_THAT(running.receiveSome(), HasSubstr("100 Continue"));

  // The loop below runs until a new visitor gets no answer (status 0). Only then is the form sent,
  // so the request is finished by a server that is already stopping.
  server.signal(SIGTERM);
  while (server.visitor().get("admin.asp").status != 0) continue;
  running.send(form);
  EXPECT_THAT(Reply::parse(running.receiveAll()), Shows("last"));
  EXPECT_EQ(server.exitCode(), 0);
  EXPECT_THAT(runSql(databaseIn(data), "SELECT 部门 FROM bumeng"), ElementsAre("last"));
}

TEST_F(Program, LogsAFailureAsOneLineWithoutSecretsAndShowsNoPath) {
  const ServerProcess server(data);
  // The table goes while the server runs, so the next sign-in fails inside its query.
  runSql(databaseIn(data), "DROP TABLE user");
  EXPECT_THAT(signIn(server.visitor(), "secret"), HasErrorLine());
  EXPECT_THAT(server.errors(),
              ::testing::MatchesRegex(
                  kTime + " 127.0.0.1 1 no such table: user LINE #[0-9]+ Routine : admin.I_init\n"));

  fs::remove_all(data / "Database");
  EXPECT_THAT(server.visitor().get("index.asp"), AllOf(HasErrorLine(), Not(HasMarkup(folder.path()))));
}

}  // namespace
}  // namespace vardello::testing
