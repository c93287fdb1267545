#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

using SignForTest = SiteTest;

TEST_F(SignForTest, IsAcceptedOnTheDeadlineDayAndRefusedAfterIt) {
  const auto id = site.publish({.to = {"一中", "二中"}, .limitDays = 1});
  site.clock.advance(*parseMoment("2009-03-05 23:59:59") - site.clock.now());
  EXPECT_THAT(site.signFor(id, "一中"), Alerts("您已成功签收本公文！"));
  site.clock.advance(std::chrono::seconds(1));
  EXPECT_THAT(site.signFor(id, "二中"),
              AllOf(Alerts("现在日期：[2009-03-06] 签收截至日期：[2009-03-05]，签收超时！"), GoesBack()));
  EXPECT_THAT(site.visitor().get("qtlooker.asp?look_id=1"),
              Shows("一中 已签收 张三 2009-03-05 23:59:59 127.0.0.1 二中 请签收"));
}

}  // namespace
}  // namespace vardello::testing
