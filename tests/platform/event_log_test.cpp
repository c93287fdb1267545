// What the operator's log holds while clients fail as often as they like.
#include "platform/event_log.h"

#include <fmt/format.h>

#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

using ::testing::Contains;
using ::testing::UnorderedElementsAre;
using Cause = EventLog::Cause;
using std::chrono::seconds;

struct TallyingLogTest : ::testing::Test {
  // Hands over the lines and leaves none behind, so each check sees just what was written since
  // the one before.
  std::vector<std::string> taken() { return std::exchange(lines, {}); }

  TestClock clock;  // 2009-03-05 08:07:06
  std::vector<std::string> lines;
  TallyingLog log{clock, [this](std::string_view line) { lines.emplace_back(line); }};
};

TEST_F(TallyingLogTest, AClientThatKeepsFailingAddsALineAMinuteWithItsCount) {
  // The first failure is written at once and the other 499 are counted. The one recorded 59
  // seconds later makes the 500 of the next line.
  for (int i = 0; i < 500; ++i) log.record(Cause::kClient, "127.0.0.5", "10001 bad value");
  EXPECT_THAT(taken(), ElementsAre("2009-03-05 08:07:06 127.0.0.5 10001 bad value"));

  clock.advance(seconds(59));
  log.record(Cause::kClient, "127.0.0.5", "10001 bad value");
  // writeDue() returns when it next has something to do: a minute after the first line, which is
  // one second from now.
  EXPECT_EQ(log.writeDue(), clock.steadyNow() + seconds(1));
  EXPECT_THAT(taken(), IsEmpty());
  clock.advance(seconds(1));
  log.writeDue();
  EXPECT_THAT(taken(),
              ElementsAre("2009-03-05 08:08:06 127.0.0.5 10001 bad value (500 more since 08:07:06)"));

  // The next minute counts on from there.
  clock.advance(seconds(30));
  log.record(Cause::kClient, "127.0.0.5", "10001 bad value");
  clock.advance(seconds(30));
  log.writeDue();
  // The count starts anew with each line, and "since" names the time of the line before, not that
  // of the first failure.
  EXPECT_THAT(taken(), ElementsAre("2009-03-05 08:09:06 127.0.0.5 10001 bad value (1 more since 08:08:06)"));

  // A minute without one ends the tally, and the next is written at once.
  clock.advance(seconds(60));
  // Nothing was counted in this minute, so no line is written, the tally is dropped and no further
  // time is due.
  EXPECT_EQ(log.writeDue(), std::nullopt);
  EXPECT_THAT(taken(), IsEmpty());
  log.record(Cause::kClient, "127.0.0.5", "10001 bad value");
  EXPECT_THAT(taken(), ElementsAre("2009-03-05 08:10:06 127.0.0.5 10001 bad value"));
}

TEST_F(TallyingLogTest, CountsEachClientAndKindApartAndTheServersOwnNotAtAll) {
  const struct {
    Cause cause;
    const char* client;
    const char* entry;
  } kFailures[] = {
      {Cause::kClient, "127.0.0.5", "10001 bad value"},
      {Cause::kClient, "127.0.0.5", "10002 no such row"},
      {Cause::kClient, "fd00::/64", "10001 bad value"},
      {Cause::kServer, "127.0.0.5", "11 database disk image is malformed"},
      {Cause::kServer, "", "cannot write the log\nforged line"},
  };
  // Of three rounds, a client's failure is written in the first and counted in the other two,
  // hence "2 more" below. Server failures are written in all three.
  for (int round = 0; round < 3; ++round) {
    for (const auto& [cause, client, entry] : kFailures) log.record(cause, client, entry);
  }
  const std::string server = "2009-03-05 08:07:06 127.0.0.5 11 database disk image is malformed";
  // An empty client is shown as "-", and the line break in the entry becomes a space, so that one
  // entry cannot pass for two lines.
  const std::string start = "2009-03-05 08:07:06 - cannot write the log forged line";
  EXPECT_THAT(taken(), ElementsAre("2009-03-05 08:07:06 127.0.0.5 10001 bad value",
                                   "2009-03-05 08:07:06 127.0.0.5 10002 no such row",
                                   "2009-03-05 08:07:06 fd00::/64 10001 bad value", server, start, server,
                                   start, server, start));

  // Stopping writes what has been counted.
  clock.advance(seconds(5));
  // Only 5 seconds have passed, so writeDue() would still wait; writeAll() does not. The order
  // among tallies is left open.
  log.writeAll();
  EXPECT_THAT(taken(),
              UnorderedElementsAre("2009-03-05 08:07:11 127.0.0.5 10001 bad value (2 more since 08:07:06)",
                                   "2009-03-05 08:07:11 127.0.0.5 10002 no such row (2 more since 08:07:06)",
                                   "2009-03-05 08:07:11 fd00::/64 10001 bad value (2 more since 08:07:06)"));
  EXPECT_EQ(log.writeDue(), std::nullopt);
}

TEST_F(TallyingLogTest, ACrowdOfClientsFillsTheTalliesAndTheRestCountTogether) {
  const auto crowd = [&](int size) {
    for (int i = 0; i < size; ++i) {
      log.record(Cause::kClient, fmt::format("fd00:{:x}::/64", i), "10001 bad value");
    }
  };
  // The first kMostTallies clients get a tally and a line each. The 5000 after them find none free
  // and go into one shared count, without a line of their own yet.
  crowd(TallyingLog::kMostTallies + 5000);
  EXPECT_EQ(taken().size(), TallyingLog::kMostTallies);
  crowd(10);  // already tallied
  // A server failure needs no tally, so it is written even while all of them are taken.
  log.record(Cause::kServer, "fd00:ffff::/64", "11 database disk image is malformed");
  EXPECT_THAT(taken(), ElementsAre(HasSubstr("malformed")));

  clock.advance(seconds(60));
  log.writeDue();
  const auto written = taken();
  EXPECT_THAT(
      written,
      Contains("2009-03-05 08:08:06 - failures of clients for whom no tally was free (5000 more since "
               "08:07:06)"));
  EXPECT_THAT(written, Contains("2009-03-05 08:08:06 fd00:0::/64 10001 bad value (1 more since 08:07:06)"));
  // Ten lines for the clients that failed a second time and one for the shared count. Tallies with
  // nothing counted write no line.
  EXPECT_EQ(written.size(), 11);

  // Room is made as tallies end.
  clock.advance(seconds(60));
  log.writeDue();
  log.record(Cause::kClient, "127.0.0.5", "10001 bad value");
  EXPECT_THAT(taken(), ElementsAre("2009-03-05 08:09:06 127.0.0.5 10001 bad value"));
}

}  // namespace
}  // namespace vardello::testing
