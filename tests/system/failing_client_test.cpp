// A client that fails as fast as it can, against the built program in a process of its own, whose log is the
// operator's, on a disk of theirs.
#include <atomic>
#include <regex>
#include <thread>

#include "platform/text.h"
#include "tests/support/at_once.h"
#include "tests/support/server_process.h"
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

using ::testing::Contains;
using ::testing::MatchesRegex;

const std::string kTime = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";

TEST(FailingClient, AddsTwoLinesToTenSecondsOfLogAndTheServersOwnFailureIsStillWritten) {
  const TemporaryFolder data;
  ServerProcess server(data.path());
  constexpr int kThreads = 4;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::atomic<int> refused = 0;

  const auto results = atOnce(kThreads + 1, [&](int thread) {
    if (thread == kThreads) {
      // Halfway through, the database breaks for somebody else's sign-in.
      std::this_thread::sleep_for(std::chrono::seconds(5));
      runSql(databaseIn(data.path()), "DROP TABLE user");
      return server.visitor("127.0.0.6")
          .post("admin.asp", {{"user", "admin"}, {"password", "secret"}})
          .status;
    }
    Client flood = server.visitor("127.0.0.5");
    while (std::chrono::steady_clock::now() < end) {
      if (flood.get("qtdisp.asp?disp_id=abc").status != 400) return 0;
      ++refused;
    }
    return 400;
  });
  EXPECT_THAT(results, ElementsAre(400, 400, 400, 400, 500));
  EXPECT_EQ(server.stop(), 0);

  const std::string log = server.errors();
  EXPECT_LT(log.size(), 1 << 20);
  const auto lines = split(log, "\n");
  const std::string failure = "10001 [^\n]+ Routine : qtdisp.I_init";
  // The first at once, and the rest counted when the server stopped.
  EXPECT_THAT(lines, Contains(MatchesRegex(kTime + " 127.0.0.5 " + failure)));
  std::smatch count;
  ASSERT_TRUE(std::regex_search(log, count,
                                std::regex(R"(127\.0\.0\.5 10001 .* qtdisp\.I_init \(([0-9]+) more since)")))
      << log;
  EXPECT_EQ(std::stoi(count[1]) + 1, refused.load());
  EXPECT_THAT(lines, Contains(MatchesRegex(kTime + " 127.0.0.6 1 no such table: user [^\n]+ admin.I_init")));
  EXPECT_EQ(lines.size(), 4) << log;  // the last ends with its line break
}

}  // namespace
}  // namespace vardello::testing
