#include "host/processors.h"

#include <gmock/gmock.h>
#include <sched.h>

#include <thread>

namespace vardello::testing {
namespace {

TEST(UsableProcessors, AreTheAllowedOnesUnlessAQuotaGivesLessTime) {
  const struct {
    std::vector<std::string> quotas;
    unsigned allowed;
    unsigned usable;
  } kCases[] = {
      {{}, 8, 8},
      {{"max 100000"}, 8, 8},
      {{"200000 100000"}, 8, 2},
      {{"150000 100000"}, 8, 2},  // a part of a processor's time is still a thread's work
      {{"50000 100000"}, 8, 1},
      {{"400000 100000"}, 2, 2},                       // time beyond the processors is no use
      {{"max 100000", "300000 100000", "max"}, 8, 3},  // the tightest of the groups above it
      {{"600000 100000", "200000 50000"}, 8, 4},
      {{"", "0 100000", "-1 100000", "100000 0", "lots 100000", "1 2 3"}, 8, 8},
      {{}, 0, 1},
  };
  for (const auto& [quotas, allowed, usable] : kCases) {
    SCOPED_TRACE(::testing::PrintToString(quotas));
    EXPECT_EQ(usableProcessors(allowed, quotas), usable);
  }
}

// A thread that may run on one processor alone is given one, however many the machine has.
TEST(UsableProcessors, FollowTheAffinityOfTheCallingThread) {
  std::jthread([] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<int>(::sched_getcpu()), &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(usableProcessors(), 1U);
  });
}

}  // namespace
}  // namespace vardello::testing
