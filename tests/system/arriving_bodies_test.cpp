// Forms and uploads that arrive slowly or never end: they wait on the disk, within their client's share of
// it, and hold no memory of the server's beyond a small buffer.
#include <fmt/format.h>

#include "host/request_body.h"
#include "host/site.h"
#include "tests/support/paced.h"
#include "tests/support/test_site.h"
#include "tests/support/wait_until.h"

namespace vardello::testing {
namespace {

constexpr std::string_view kFormType = "application/x-www-form-urlencoded";
constexpr std::uint64_t kMegabyte = 1 << 20;
// What begins a multipart text field, in the body of kUploadType.
constexpr std::string_view kField = "------boundary\r\nContent-Disposition: form-data; name=\"user\"\r\n\r\n";

TEST(StalledForms, ClaimTheDiskThatTheyAnnounceAndGiveItBackWhenTheirClientsGo) {
  constexpr std::uint64_t kForms = 100;
  TestSite site;
  const struct {
    const char* name;
    std::string_view type;
    std::string held;
    std::uint64_t announced;
    std::uint64_t claimed;  // by each
  } kCases[] = {
      {"a form", kFormType, "user=" + std::string(50'000, 'x'), 60'000, 60'000},
      {"a multipart text field", kUploadType, std::string(kField) + std::string(30'000, 'x'), 40'000, 40'000},
      {"a form that announces more than it may send", kFormType, "user=x", 5 * kMegabyte, 0},
      {"a form that fits in memory", kFormType, "user=x", RequestBody::kBufferBytes, 0},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    const std::uint64_t claimed = row.claimed;
    const std::string request = site.visitor().head("POST", "admin.asp", row.type, row.announced) + row.held;
    {
      std::vector<Socket> stalled;
      for (std::uint64_t i = 0; i < kForms; ++i) stalled.emplace_back(site.port()).send(request);
      if (claimed > 0) {
        EXPECT_TRUE(waitUntil([&] { return site.bodyDisk().claimed() == kForms * claimed; }));
      } else {
        // The refused ones are answered; the others' headers have been read, as a sign-in shows.
        EXPECT_EQ(site.visitor().get("admin.asp").status, 200);
        EXPECT_EQ(site.bodyDisk().claimed(), 0);
      }
    }
    EXPECT_TRUE(soon([&] { return site.bodyDisk().claimed() == 0; }));

    // Clients that close at once, before the server has read all they sent.
    for (std::uint64_t i = 0; i < kForms; ++i) Socket(site.port()).send(request);
    EXPECT_TRUE(soon([&] { return site.bodyDisk().claimed() == 0; }));
  }
}

TEST(FullBodyDisk, IsRefusedWithAnAnswerThatNeedsNoneOfIt) {
  TestSite site;
  site.publish();
  const auto others =
      site.bodyDisk().claim("", Site::kBodyDiskShares * Site::bodyDiskShare(site.server().settings));
  ASSERT_TRUE(others);
  Client visitor = site.visitor();
  const std::string large = "user=" + std::string(100'000, 'x');
  const struct {
    const char* name;
    std::string request;
  } kCases[] = {
      {"a form", visitor.head("POST", "admin.asp", kFormType, large.size()) + large},
      {"a form whose body never comes, over HTTP/1.0",
       "POST /index.asp HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
       "Content-Length: 100000\r\n\r\n"},
  };
  for (const auto& [name, request] : kCases) {
    SCOPED_TRACE(name);
    Socket socket(site.port());
    socket.send(request);
    const Reply reply = Reply::parse(socket.receiveAll());
    EXPECT_EQ(reply.status, 503);
    EXPECT_THAT(reply.text, HasSubstr("服务器繁忙"));
  }
  // A form that fits in memory needs none of it.
  EXPECT_THAT(site.signFor(1, "一中"), Alerts("您已成功签收本公文！"));
}

// What a visitor sends, from a client that may be behind the trusted proxy at 127.0.0.1.
struct Sender {
  std::string address;
  std::vector<std::string> forwardedFor;  // taken in turn; none when it comes straight to the server

  Client client(const TestSite& site, std::size_t turn = 0) const {
    Client client = site.visitor(address);
    if (!forwardedFor.empty()) client.headers["X-Forwarded-For"] = forwardedFor[turn % forwardedFor.size()];
    return client;
  }
};

// Forms that announce a megabyte, as large as a stranger's may be, and never send it.
TEST(OneClient, HoldsOnlyItsShareOfTheDiskForItsForms) {
  const struct {
    const char* name;
    Sender holder;
    Sender visitor;
  } kCases[] = {
      {"an address", {"127.0.0.3"}, {"127.0.0.2"}},
      {"the addresses of one IPv6 /48 behind the proxy",
       {"127.0.0.1",
        {"fd00::1", "fd00:0:0:1::2", "fd00:0:0:ff00::3:4:5", "fd00:0:0:ffff:ffff:ffff:ffff:ffff"}},
       {"127.0.0.1", {"fd00:0:1::1"}}},
  };
  for (const auto& [name, holder, visitor] : kCases) {
    SCOPED_TRACE(name);
    TestSite site({.settings = "ProxyAddresses = 127.0.0.1\n"});
    const std::uint64_t share = Site::bodyDiskShare(site.server().settings);
    const std::string form(kMegabyte / 2, 'x');
    std::vector<Socket> stalled;
    for (std::uint64_t i = 0; i < share / kMegabyte; ++i) {
      stalled.emplace_back(site.port(), holder.address)
          .send(holder.client(site, i).head("POST", "admin.asp", kFormType, kMegabyte) + "user=");
    }
    ASSERT_TRUE(waitUntil([&] { return site.bodyDisk().claimed() == share; }));

    EXPECT_EQ(holder.client(site, 1).post("admin.asp", {{"user", form}}).status, 503);
    EXPECT_EQ(visitor.client(site).post("admin.asp", {{"user", form}}).status, 200);
    EXPECT_EQ(holder.client(site, 2).get("index.asp").status, 200);
  }
}

// A unit's account, signed in at two addresses, each holding forms as large as a form may be, that never end.
TEST(OneAccount, HoldsOneShareOfTheDiskWhateverAddressesItUsesAndLeavesOtherPublishersRoom) {
  TestSite site;
  const std::uint64_t share = Site::bodyDiskShare(site.server().settings);
  Client unit = site.signIn("一中");
  std::vector<Socket> stalled;
  for (std::uint64_t i = 0; i < share / Site::kSignedInFormBytes; ++i) {
    unit.address = i % 2 == 0 ? "127.0.0.3" : "127.0.0.4";
    stalled.emplace_back(site.port(), unit.address)
        .send(unit.head("POST", "fk.asp", kFormType, Site::kSignedInFormBytes) + "a=");
  }
  ASSERT_TRUE(waitUntil([&] { return site.bodyDisk().claimed() == share; }));

  unit.address = "127.0.0.6";
  EXPECT_EQ(unit.post("fk.asp", {{"a", std::string(100'000, 'x')}}).status, 503);
  Client publisher = site.signIn("人事科");
  publisher.address = "127.0.0.5";
  const Draft document{.from = "人事科", .title = "大", .body = std::string(10 * kMegabyte, 'y')};
  EXPECT_THAT(publisher.post("add_to.asp?back=list.asp", document.form()), RedirectsTo("list.asp"));
  EXPECT_EQ(site.sql("SELECT length(内容) FROM news WHERE ID = (SELECT max(ID) FROM news)").at(0),
            std::to_string(document.body.size()));
}

// Sixteen signed-in units, each at an address of its own holding ten stalled forms of 800 kB, while a
// publisher sends a document of 10 MB over a line of 1 MB a second.
TEST(SignedInHolders, OfStalledFormsLeaveAPublishersSlowFormItsWay) {
  TestSite site;
  std::vector<Socket> stalled;
  for (int i = 0; i < 16; ++i) {
    const std::string unit = fmt::format("单位{}", i);
    site.addAccount(unit);
    Client holder = site.signIn(unit);
    holder.address = fmt::format("127.0.1.{}", i + 1);
    const std::string head = holder.head("POST", "fk.asp", kFormType, 800'000);
    for (int form = 0; form < 10; ++form) {
      stalled.emplace_back(site.port(), holder.address).send(head + "a=" + std::string(700'000, 'x'));
    }
  }
  ASSERT_TRUE(waitUntil([&] { return site.bodyDisk().claimed() == std::uint64_t{160} * 800'000; }));

  Client publisher = site.signIn("人事科");
  publisher.address = "127.0.0.5";
  const Draft document{.from = "人事科", .title = "大", .body = std::string(10 * kMegabyte, 'y')};
  const std::string form = encodedFields(document.form());
  Socket sending(site.port(), publisher.address);
  sending.send(publisher.head("POST", "add_to.asp?back=list.asp", kFormType, form.size()));
  sendAtRate(form, kMegabyte, [&](std::string_view piece) { sending.send(piece); });
  EXPECT_THAT(Reply::parse(sending.receiveAll()), RedirectsTo("list.asp"));
  EXPECT_EQ(site.sql("SELECT length(内容) FROM news WHERE ID = (SELECT max(ID) FROM news)").at(0),
            std::to_string(document.body.size()));
}

}  // namespace
}  // namespace vardello::testing
