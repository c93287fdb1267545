// Everything at once, on shared sessions and the same rows. It is of most use under ThreadSanitizer.
#include <algorithm>
#include <random>
#include <thread>

#include "tests/support/sample_requests.h"
#include "tests/system/inconsistencies.h"

namespace vardello::testing {
namespace {

using ::testing::AnyOf;
using ::testing::Each;
using ::testing::StartsWith;

TEST(MixedLoad, IsAnsweredWithoutFailureAndLeavesTheRecordsConsistent) {
  SampleSite site;
  // These would soon leave the other requests without a document, or without a signed-in visitor.
  auto samples = sampleRequests();
  std::erase_if(samples, [](const SampleRequest& sample) {
    return sample.path == "dele_gongwen.asp" || sample.path == "quit.asp" ||
           sample.path.ends_with("admin.asp");
  });

  std::vector<Client> sessions;
  for (const std::string& visitor : kVisitors) {
    sessions.insert(sessions.end(), 2, SampleRequest().prepare(site.port(), visitor));
  }

  std::vector<std::jthread> threads;
  threads.reserve(sessions.size());
  for (Client& client : sessions) {
    threads.emplace_back([&client, order = samples, seed = threads.size()]() mutable {
      std::mt19937 random(seed);
      for (int pass = 0; pass < 3; ++pass) {
        std::ranges::shuffle(order, random);
        for (const SampleRequest& sample : order) EXPECT_NE(sample.send(client).status, 0) << sample.path;
      }
      // The session's twin may still be at work.
      client.post("admin.asp", {{"user", "三中"}, {"password", TestSite::kPassword}});
      client.get("quit.asp");
    });
  }
  threads.clear();

  // Of several requests to delete a row, only one finds it; and once a password has been changed, the others
  // that still give the old one are held back, as guesses.
  EXPECT_THAT(site.log.entries(), Each(AnyOf(StartsWith(std::to_string(Failure::kNoSuchRow)),
                                             StartsWith("too many wrong passwords for the account "))));
  EXPECT_THAT(inconsistencies(site.server().settings.DatabasePath), IsEmpty());
  for (const auto& attachment : site.sql("SELECT 附件 FROM news WHERE 附件 LIKE 'upfile/%'")) {
    EXPECT_TRUE(std::filesystem::exists(site.server().folders.data / attachment)) << attachment;
  }
}

}  // namespace
}  // namespace vardello::testing
