// The built program is killed at random moments while clients write. VARDELLO_KILL_ROUNDS says how often.
#include <fmt/format.h>

#include <random>
#include <set>
#include <thread>

#include "platform/text.h"
#include "runtime/md5.h"
#include "tests/support/server_process.h"
#include "tests/support/test_site.h"
#include "tests/system/inconsistencies.h"

namespace vardello::testing {
namespace {

using ::testing::AnyOf;

constexpr const char* kPassword = TestSite::kPassword;
const std::vector<std::string> kSigners = {"一中", "二中"};
// Kept out of kSigners because keepSigning sends kPassword every time, which stops fitting this
// account after its first acknowledged change.
const std::string kChanger = "三中";
const std::vector<std::string> kPublishers = {"办公室", "人事科"};

std::int64_t rounds() {
  const char* const wanted = std::getenv("VARDELLO_KILL_ROUNDS");  // NOLINT(concurrency-mt-unsafe)
  return wanted != nullptr ? parseInteger(wanted).value() : 8;
}

// Large enough to arrive in several pieces.
std::string attachmentOf(const std::string& title) { return std::string(70'000, '.') + title; }

// A reply that broke off acknowledges nothing.
bool isWhole(const Reply& reply) {
  // The status alone is not enough: the headers can arrive before the kill and the body be cut
  // off, as when 500 bytes are announced and 200 received.
  return reply.status != 0 && reply.header("Content-Length") == std::to_string(reply.bytes.size());
}

// Each client runs until the server is gone, and notes only what the server has acknowledged.
class SuddenDeath : public ::testing::Test {
 protected:
  SuddenDeath() {
    // Nothing here creates tables, so the server has to start before the first INSERT.
    server.emplace(data.path());
    sql("INSERT INTO leixing (类型) VALUES ('通知')");
    for (const auto& unit : kPublishers) addAccount(unit, 2);
    for (const auto& unit : {kSigners[0], kSigners[1], kChanger}) addAccount(unit, 1);
  }

  std::vector<std::string> sql(const std::string& statements) const {
    return runSql(databaseIn(data.path()), statements);
  }

  // The unit doubles as the user name, so the name that keepSigning posts can be compared with the
  // 单位 column later.
  void addAccount(const std::string& unit, int accountClass) const {
    sql(fmt::format(
        "INSERT INTO user (用户类别, 用户名, 单位, 密码, 序号) VALUES ('{0}', '{1}', '{1}', '{2}', 1)",
        accountClass, unit, passwordDigest(kPassword)));
  }

  Client signIn(const std::string& name, const std::string& withPassword) const {
    Client client = server->visitor();
    EXPECT_THAT(client.post("admin.asp", {{"user", name}, {"password", withPassword}}),
                RedirectsTo("list.asp"));
    return client;
  }

  void keepPublishing(Client author) {
    for (;;) {
      // The counter is shared by both publishers and carries on across rounds, so no title
      // repeats: 1 gives "plain 1", 2 gives "attached 2".
      const int number = ++titlesUsed;
      const std::string title = fmt::format("{} {}", number % 2 == 0 ? "attached" : "plain", number);
      if (number % 2 == 0 && !isWhole(author.upload("a.doc", attachmentOf(title)))) return;
      const Draft draft{.to = {kSigners[0], kSigners[1], kChanger}, .title = title};
      const Reply reply = author.post("add_to.asp", draft.form());
      if (!isWhole(reply)) return;
      ASSERT_THAT(reply, RedirectsTo("list.asp"));
      // Taken only once the reply is in, so that the clients' requests still overlap.
      const std::lock_guard lock(mutex);
      published.insert(title);
    }
  }

  // Signs for the newest document, under a name that says which one was meant.
  void keepSigning(Client client, const std::string& unit) {
    for (Reply list; isWhole(list = client.get("qtlist.asp"));) {
      const auto listed = listedDocuments(list);
      if (listed.empty()) continue;
      const std::string id = std::to_string(listed.front());
      // The document's number is also sent as the signer's name, so a signature stored under the
      // wrong document shows up as a row whose two numbers differ.
      const Reply reply = client.post(
          "qsto.asp?tz=qt", {{"look_id", id}, {"用户名", unit}, {"密码", kPassword}, {"签收人", id}});
      if (!isWhole(reply)) return;
      // Already signed is a normal answer, since the newest document may be the same as on the
      // last pass.
      ASSERT_THAT(reply, Alerts(AnyOf(HasSubstr("成功签收"), HasSubstr("已签收过"))));
      const std::lock_guard lock(mutex);
      signatures.insert(fmt::format("{0}|{1}|{0}", id, unit));
    }
  }

  void keepChangingPassword(Client client) {
    for (;;) {
      // Noted before the request goes out: if the kill swallows the reply, expectNothingLost still
      // knows which other password may be in force.
      attemptedPassword = fmt::format("password{}", ++passwordsUsed);
      const Reply reply =
          client.post("edit_massage.asp?doing=change_pass",
                      {{"old_pass", password}, {"pass1", attemptedPassword}, {"pass2", attemptedPassword}});
      if (!isWhole(reply)) return;
      ASSERT_THAT(reply, Shows("密码已修改"));
      password = attemptedPassword;
    }
  }

  void killUnderLoad(std::chrono::microseconds after) {
    // Leaving this function joins the threads, which works because each loop ends once the server
    // is dead. The checks afterwards can therefore read the sets and passwords without the lock.
    std::vector<std::jthread> clients;
    clients.reserve(kPublishers.size() + kSigners.size() + 1);
    for (const auto& unit : kPublishers) {
      // The capture signs in on the calling thread, so this is finished before the wait for the
      // kill begins.
      clients.emplace_back([this, author = signIn(unit, kPassword)] { keepPublishing(author); });
    }
    for (const auto& unit : kSigners) clients.emplace_back([&] { keepSigning(server->visitor(), unit); });
    clients.emplace_back([this, client = signIn(kChanger, password)] { keepChangingPassword(client); });
    std::this_thread::sleep_for(after);
    // Signal 9 gives 137, which shows that the server was still running when it was killed.
    EXPECT_EQ(server->stop(SIGKILL), 128 + SIGKILL);
  }

  // Compares one way only: stored rows that nobody saw acknowledged are allowed, as their replies
  // may have been cut off.
  void expectAllAmong(const std::set<std::string>& acknowledged, const std::string& query) const {
    std::set<std::string> lost = acknowledged;
    for (const auto& row : sql(query)) lost.erase(row);
    EXPECT_THAT(lost, IsEmpty());
  }

  void expectNothingLost() {
    expectAllAmong(published, "SELECT 标题 FROM news");
    expectAllAmong(signatures, "SELECT reid, 单位, 签收人 FROM qsnews WHERE 签收状态 = 1");

    // A change that was cut off may have been stored or not.
    const std::string digest = sql(fmt::format("SELECT 密码 FROM user WHERE 用户名 = '{}'", kChanger)).at(0);
    // With password3 acknowledged and password4 cut off, either may be stored, but password2 would
    // fail. The one found is adopted, or the next round could not sign in.
    if (digest == passwordDigest(attemptedPassword)) password = attemptedPassword;
    EXPECT_EQ(digest, passwordDigest(password));

    // Covers unacknowledged documents too: any stored row must have its whole attachment. Each is
    // fetched in one round only.
    for (const auto& row : sql(fmt::format(
             "SELECT ID, 标题, 附件 FROM news WHERE 标题 LIKE 'attached%' AND ID > {}", lastDownloaded))) {
      const auto values = split(row, "|");
      // The query sets no order, hence the maximum.
      lastDownloaded = std::max(lastDownloaded, parseInteger(values[0]).value());
      // A plain truth check keeps 70,000 bytes out of the failure message.
      EXPECT_TRUE(server->visitor().get(values[2]).bytes == attachmentOf(std::string(values[1]))) << row;
    }
  }

  void expectNothingHalfDone() const {
    EXPECT_THAT(inconsistencies(databaseIn(data.path())), IsEmpty());
    for (const auto& file : std::filesystem::directory_iterator(data.path() / "upfile")) {
      EXPECT_FALSE(DraftFile::isDraftName(file.path().filename().native())) << file;
    }
  }

  TemporaryFolder data;
  // Declared after the folder, so it is destroyed first.
  std::optional<ServerProcess> server;

  std::atomic<int> titlesUsed = 0;
  std::mutex mutex;  // guards the two sets
  std::set<std::string> published;
  std::set<std::string> signatures;
  std::int64_t lastDownloaded = 0;

  int passwordsUsed = 0;
  std::string password = kPassword;
  std::string attemptedPassword;
};

TEST_F(SuddenDeath, LosesNoAcknowledgedWriteAndLeavesNoneHalfDone) {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution microseconds(0, 200'000);
  // On a slow machine the rounds go on until each kind of write has been put to the test.
  const auto allTried = [&] { return !signatures.empty() && lastDownloaded > 0 && password != kPassword; };
  // There is no upper limit: if eight rounds pass without a signature, a ninth follows.
  for (std::int64_t round = 1; round <= rounds() || !allTried(); ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    killUnderLoad(std::chrono::microseconds(microseconds(random)));
    // Read before emplace replaces the killed process and its output.
    EXPECT_EQ(server->errors(), "");
    server.emplace(data.path());
    ASSERT_NE(server->port(), 0) << server->errors();
    expectNothingLost();
    expectNothingHalfDone();
    if (HasFailure()) return;
  }
  fmt::print("Acknowledged and kept: {} documents, {} signatures\n", published.size(), signatures.size());
}

}  // namespace
}  // namespace vardello::testing
