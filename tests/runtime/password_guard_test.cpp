// The counts behind the limit on guessing passwords, and the key of known browsers.
#include <fmt/format.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/file.h"
#include "runtime/password_guard.h"
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

using std::chrono::seconds;

// Held back by one wrong password, for a minute, and forgotten a minute later.
constexpr GuessRule kStrict{
    .freeFailures = 1, .firstWait = seconds(60), .longestWait = seconds(60), .memory = seconds(60)};

TEST(GuessCounts, ANewKeyNeverTakesThePlaceOfOneThatHoldsBackAndTheForgottenMakeRoom) {
  GuessCounts counts(kStrict);
  const GuessCounts::Time start;
  ASSERT_TRUE(counts.count("old", start));
  for (std::size_t i = 1; i < GuessCounts::kMostKeys; ++i) {
    ASSERT_TRUE(counts.count(std::to_string(i), start + seconds(30)));
  }

  EXPECT_FALSE(counts.count("while all hold back", start + seconds(59)));
  EXPECT_EQ(counts.size(), GuessCounts::kMostKeys);
  EXPECT_EQ(counts.wait("old", start + seconds(59)), seconds(1));

  // "old" holds back no longer, and the rest still do.
  EXPECT_TRUE(counts.count("new", start + seconds(70)));
  EXPECT_EQ(counts.size(), GuessCounts::kMostKeys);
  EXPECT_EQ(counts.wait("1", start + seconds(70)), seconds(20));
  EXPECT_FALSE(counts.count("newer", start + seconds(70)));

  EXPECT_TRUE(counts.count("later", start + seconds(150)));
  EXPECT_EQ(counts.size(), 2);
}

// Each attempt counts from its start, so that many sent at once are held back as many in a row are.
TEST(PasswordGuard, CountsAnAttemptFromItsStartAndTakesBackOneThatWasNoGuess) {
  TestClock clock;
  TestLog log;
  PasswordGuard guard(clock, log, std::string(64, 'a'));
  const Guesser guesser{.account = "一中", .client = "192.0.2.1"};
  std::vector<PasswordGuard::Ticket> underWay;
  underWay.reserve(20);
  for (int i = 0; i < 20; ++i) underWay.push_back(guard.begin(guesser));
  EXPECT_EQ(std::ranges::count_if(underWay, [](const auto& ticket) { return !ticket.wait; }), 5);

  for (const auto& ticket : underWay) guard.settle(guesser, ticket, PasswordGuard::Outcome::NoGuess);
  EXPECT_FALSE(guard.begin(guesser).wait);
  EXPECT_THAT(log.logged(), IsEmpty());
}

TEST(KnownBrowsersKey, IsMadeOnceForTheOwnerAloneAndAnythingElseInItsFileStopsTheStart) {
  const TemporaryFolder folder;
  const std::string key = PasswordGuard::keyIn(folder.path());
  EXPECT_THAT(key, ::testing::MatchesRegex("[0-9a-f]{64}"));
  EXPECT_EQ(PasswordGuard::keyIn(folder.path()), key);
  struct stat status {};
  ASSERT_EQ(::stat((folder.path() / "browsers.key").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600);

  std::ofstream(folder.path() / "browsers.key") << "0123\n";
  EXPECT_THROW(PasswordGuard::keyIn(folder.path()), std::runtime_error);
}

}  // namespace
}  // namespace vardello::testing
