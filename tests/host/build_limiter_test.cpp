#include "host/build_limiter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vardello {
namespace {

using Turn = BuildLimiter::Turn;

// A request that notes in `woken` whose turn has come.
struct Request final : BuildLimiter::Waiter {
  Request(std::string holder, std::vector<std::string>& woken) : holder(std::move(holder)), woken(woken) {}
  void wake() override { woken.push_back(holder); }
  std::string holder;
  std::vector<std::string>& woken;
};

TEST(BuildLimiter, LetsAnyoneTakeAFreeBuildAndGivesFreedOnesToWhoeverWaitsWithFewest) {
  std::vector<std::string> woken;
  BuildLimiter builds(3, 2);
  Request a1("a", woken), a2("a", woken), a3("a", woken), a4("a", woken), a5("a", woken);
  Request b1("b", woken), c1("c", woken), proxy("", woken);
  // One holder may take what nobody else asks for.
  EXPECT_EQ(builds.ask("a", a1), Turn::kNow);
  EXPECT_EQ(builds.ask("a", a2), Turn::kNow);
  EXPECT_EQ(builds.ask("b", b1), Turn::kNow);
  EXPECT_EQ(builds.ask("a", a3), Turn::kLater);  // the bound of all
  EXPECT_EQ(builds.ask("c", c1), Turn::kLater);
  EXPECT_EQ(builds.ask("a", a4), Turn::kLater);
  EXPECT_EQ(builds.ask("a", a5), Turn::kRefused);  // beyond what one holder may have waiting
  EXPECT_EQ(builds.ask("", proxy), Turn::kLater);
  EXPECT_EQ(builds.building(), 3);
  EXPECT_EQ(builds.waiting(), 4);
  // One that goes while it waits gives up its place.
  EXPECT_TRUE(builds.withdraw("a", a4));

  // A freed build goes to the holder that holds fewest, the longest waiting of those: c and the proxy hold
  // none and a holds one, so c; then a, which holds none by then and asked before the proxy; then the proxy.
  builds.end("a");
  EXPECT_EQ(woken, std::vector<std::string>({"c"}));
  builds.end("a");
  EXPECT_EQ(woken, std::vector<std::string>({"c", "a"}));
  builds.end("b");
  EXPECT_EQ(woken, std::vector<std::string>({"c", "a", ""}));

  // One whose turn came holds its build.
  EXPECT_FALSE(builds.withdraw("c", c1));
  EXPECT_EQ(builds.waiting(), 0);
  for (const char* holder : {"a", "c", ""}) builds.end(holder);
  EXPECT_EQ(builds.building(), 0);
  EXPECT_EQ(builds.ended(), 6);
}

TEST(BuildLimiter, WakesNobodyOnceClosed) {
  std::vector<std::string> woken;
  BuildLimiter builds(1, 4);
  Request first("a", woken), second("b", woken);
  ASSERT_EQ(builds.ask("a", first), Turn::kNow);
  ASSERT_EQ(builds.ask("b", second), Turn::kLater);
  builds.close();
  builds.end("a");
  EXPECT_TRUE(woken.empty());
  EXPECT_TRUE(builds.withdraw("b", second));
}

}  // namespace
}  // namespace vardello
