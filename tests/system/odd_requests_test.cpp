// Requests that no browser sends, and connections that break.
#include <fmt/format.h>

#include <functional>
#include <thread>

#include "tests/support/test_site.h"
#include "tests/support/wait_until.h"

namespace vardello::testing {
namespace {

constexpr const char* kFormType = "application/x-www-form-urlencoded";
constexpr const char* kSignFor = "qsto.asp?tz=qt";

class OddRequests : public ::testing::Test {
 protected:
  OddRequests() { site.publish(); }

  // The signer comes last, so a form that is cut short still proves its unit.
  static std::string signature(const std::string& unit) {
    return encodedFields(
        {{"look_id", "1"}, {"用户名", unit}, {"密码", TestSite::kPassword}, {"签收人", "张三丰"}});
  }

  std::vector<std::string> signers() const {
    return site.sql("SELECT 单位, 签收人 FROM qsnews WHERE 签收状态 = 1");
  }

  // Returns once the server has closed the connection.
  std::string exchange(std::string_view bytes) const {
    Socket socket(site.port());
    socket.send(bytes);
    return socket.receiveAll();
  }

  TestSite site{{.patience = std::chrono::seconds(2)}};
  Client visitor = site.visitor();
};

TEST_F(OddRequests, AFormCountsOnlyWhenAllOfItHasArrived) {
  const std::string form = signature("一中");
  const std::string request = visitor.head("POST", kSignFor, kFormType, form.size()) + form;
  std::vector<std::jthread> stalled;
  for (std::size_t missing = 3; missing < 20; ++missing) {
    const std::string cut = request.substr(0, request.size() - missing);
    Socket(site.port()).send(cut);
    stalled.emplace_back([this, cut] { EXPECT_EQ(exchange(cut), ""); });
  }
  stalled.clear();
  EXPECT_THAT(signers(), IsEmpty());

  Socket trickle(site.port());
  for (const char byte : request) {
    trickle.send({&byte, 1});
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_THAT(Reply::parse(trickle.receiveAll()), Alerts("您已成功签收本公文！"));
  EXPECT_THAT(signers(), ElementsAre("一中|张三丰"));
}

TEST_F(OddRequests, PipelinedRequestsAreAnsweredInOrderAndShareNoSession) {
  const Client author = site.signIn("办公室");
  const auto keptOpen = [](std::string head) {
    constexpr std::string_view kClose = "Connection: close\r\n";
    return head.erase(head.find(kClose), kClose.size());
  };
  visitor.headers = {{"Expect", "100-continue"}};
  const std::string form = signature("二中");
  const std::string answers = exchange(keptOpen(author.head("GET", "add.asp", "", 0)) +
                                       keptOpen(site.visitor().head("HEAD", "add.asp", "", 0)) +
                                       keptOpen(visitor.head("POST", kSignFor, kFormType, form.size())) +
                                       form + site.visitor().head("GET", "nothing", "", 0));
  auto statuses = between(answers, "HTTP/1.1 ", " ");
  std::erase(statuses, "100");  // which a server may leave out when the body is there already
  EXPECT_THAT(statuses, ElementsAre("200", "302", "200", "404"));
  EXPECT_THAT(signers(), ElementsAre("二中|张三丰"));
}

TEST_F(OddRequests, ABodyIsNeverTakenForAnotherRequest) {
  const std::string form = signature("一中");
  const std::string hidden = visitor.head("POST", kSignFor, kFormType, form.size()) + form;
  const std::string size = std::to_string(hidden.size());
  for (const std::string& head : {
           "GET /index.asp HTTP/1.1\r\nContent-Length: " + size,
           "PUT /index.asp HTTP/1.1\r\nContent-Length: " + size,
           "POST index.asp HTTP/1.1\r\nContent-Length: " + size,
           "POST /index.asp HTTP/1.1\r\nContent-Type: multipart/form-data\r\nContent-Length: " + size,
           std::string("POST /index.asp HTTP/1.1\r\nContent-Length: 99999999"),
           std::string("POST /index.asp HTTP/1.1\r\nContent-Length: 18446744073709551615"),
           std::string("POST /index.asp HTTP/1.1\r\nContent-Length: 99999999999999999999999"),
           std::string("POST /index.asp HTTP/1.1\r\nContent-Length: -1"),
           "POST /index.asp HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: " + size,
           std::string("POST /index.asp HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 0"),
           std::string("POST /index.asp HTTP/1.1\r\nTransfer-Encoding: gzip"),
       }) {
    exchange(fmt::format("{}\r\nHost: 127.0.0.1\r\n\r\n{}", head, hidden));
    ASSERT_THAT(signers(), IsEmpty()) << head;
  }
  EXPECT_THAT(visitor.get("index.asp"), Shows("关于开会的通知"));
}

TEST_F(OddRequests, AnUploadThatIsCutShortOrMalformedLeavesNoFile) {
  Client author = site.signIn("办公室");
  const std::string body = uploadBody("a.doc", std::string(100'000, 'x'));
  for (const std::size_t missing : {5, 16, 20, 50'000}) {
    const std::string cut = body.substr(0, body.size() - missing);
    EXPECT_EQ(author.send("POST", "upfile.asp", kUploadType, cut).status, 400) << missing;
  }
  const std::string unfinished =
      author.head("POST", "upfile.asp", kUploadType, body.size()) + body.substr(0, 50'000);
  Socket(site.port()).send(unfinished);
  EXPECT_EQ(exchange(unfinished), "");

  // The server may notice the broken connections a moment after their clients.
  EXPECT_TRUE(waitUntil([&] { return std::filesystem::is_empty(site.uploads()); }));
}

// The server holds a request's line and headers, and builds its answer's head, in a few tens of kilobytes of
// each connection's memory. Each kind of request is tried at sizes from well within that to beyond it, in
// steps smaller than the head of an answer.
TEST_F(OddRequests, ThatAreTooLargeAreRefusedAtOnceAsTheClientsFault) {
  const std::string picture = "images/GetCode.asp";
  const auto fields = [](std::size_t count, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += fmt::format("{}a{}=1", i == 0 ? "" : separator, i);
    return text;
  };
  const auto lines = [](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += fmt::format("X-{}: 1\r\n", i);
    return text;
  };
  const auto get = [&](std::string_view query, std::string_view headers) {
    return fmt::format("GET /{}?{} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n{}\r\n", picture,
                       query, headers);
  };
  const struct {
    const char* kind;
    std::size_t from, to, step;
    std::function<std::string(std::size_t)> request;
  } kKinds[] = {
      {"a query of many fields", 340, 2400, 353, [&](std::size_t n) { return get(fields(n, "&"), ""); }},
      {"a long line", 20'000, 26'000, 40, [&](std::size_t n) { return get(std::string(n, 'x'), ""); }},
      {"many headers", 250, 400, 1, [&](std::size_t n) { return get("", lines(n)); }},
      {"a long header", 20'000, 26'000, 40,
       [&](std::size_t n) { return get("", fmt::format("X-Long: {}\r\n", std::string(n, 'x'))); }},
      {"many cookies", 250, 400, 1,
       [&](std::size_t n) { return get("", fmt::format("Cookie: {}\r\n", fields(n, "; "))); }},
  };
  for (const auto& [kind, from, to, step, request] : kKinds) {
    std::map<int, std::size_t> firstOfStatus;
    for (std::size_t size = from; size <= to; size += step) {
      const int status = Reply::parse(exchange(request(size))).status;
      firstOfStatus.try_emplace(status, size);
      ASSERT_TRUE(status == 200 || status == 414 || status == 431)
          << kind << " of " << size << ": " << status;
    }
    EXPECT_TRUE(firstOfStatus.contains(200)) << kind;
  }
}

// As many connections from one address as it may have, and more.
class StalledCrowd : public ::testing::Test {
 protected:
  static constexpr std::size_t kBeyond = 40;  // more than the threads that may each let one more in at once

  // A way to leave a connection: how to begin, and how to end so that it is answered.
  struct Stall {
    const char* name;
    std::string begin;
    std::string end;
    bool awaitsAnswer = false;  // to its beginning, before the next connection is opened
  };

  std::vector<Socket> crowd(const std::string& from, const Stall& stall) const {
    std::vector<Socket> sockets;
    for (std::size_t i = 0; i < share + kBeyond; ++i) {
      Socket& socket = sockets.emplace_back(site.port(), from);
      socket.send(stall.begin);
      if (stall.awaitsAnswer) {
        EXPECT_EQ(socket.receiveReply().status, 200);
      }
    }
    return sockets;
  }

  // How many of them are answered when they end their requests; the server has closed the others.
  static std::size_t answered(std::vector<Socket>& sockets, const std::string& end) {
    for (Socket& socket : sockets) socket.send(end);
    return std::ranges::count_if(sockets, [](Socket& socket) { return !socket.receiveAll().empty(); });
  }

  // Patient, so that no deadline closes a connection while a busy machine opens the rest.
  TestSite site{{.settings = "ProxyAddresses = 127.0.0.4\n",
                 .patience = std::chrono::seconds(300),
                 .headerPatience = std::chrono::seconds(200)}};
  const std::size_t share = site.http().connectionsPerAddress();
  const std::string form = encodedFields({{"user", "admin"}, {"password", TestSite::kPassword}});
  const Stall arriving{
      .name = "arriving", .begin = "GET /admin.asp HTTP/1.1\r\n", .end = "Connection: close\r\n\r\n"};
};

TEST_F(StalledCrowd, TakesOnlyItsShareAndLeavesTheRestToOthers) {
  Client waiting = site.visitor();
  waiting.headers["Expect"] = "100-continue";
  const std::string keptOpen = "GET /admin.asp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  const Stall stalls[] = {
      arriving,
      {.name = "sending a body",
       .begin = site.visitor().head("POST", "admin.asp", kFormType, form.size()),
       .end = form},
      {.name = "awaiting 100-continue",
       .begin = waiting.head("POST", "admin.asp", kFormType, form.size()),
       .end = form},
      {.name = "idle after an answer",
       .begin = keptOpen,
       .end = "GET /admin.asp HTTP/1.1\r\nConnection: close\r\n\r\n",
       .awaitsAnswer = true},
  };
  int address = 10;
  for (const Stall& stall : stalls) {
    SCOPED_TRACE(stall.name);
    std::vector<Socket> stalled = crowd(fmt::format("127.0.0.{}", ++address), stall);
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(site.visitor("127.0.0.2").get("admin.asp").status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(5));
    EXPECT_THAT(answered(stalled, stall.end), AllOf(::testing::Ge(share), ::testing::Lt(share + kBeyond)));
  }

  // A trusted proxy bounds its own clients.
  std::vector<Socket> forwarded = crowd("127.0.0.4", arriving);
  EXPECT_EQ(answered(forwarded, arriving.end), share + kBeyond);
}

TEST_F(StalledCrowd, ClosesItsIdleConnectionsToServeItsNextOnes) {
  // An office whose units share one address, each with its notifier's connection open.
  std::vector<Socket> notifiers;
  for (std::size_t i = 0; i < share + kBeyond; ++i) {
    notifiers.emplace_back(site.port(), "127.0.0.5")
        .send("GET /admin.asp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_EQ(notifiers.back().receiveReply().status, 200);
  }
  EXPECT_EQ(site.visitor("127.0.0.5").get("admin.asp").status, 200);

  // Those idle longest made room.
  const std::string poll = "GET /admin.asp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  notifiers.front().send(poll);
  EXPECT_EQ(notifiers.front().receiveReply().status, 0);
  notifiers.back().send(poll);
  EXPECT_EQ(notifiers.back().receiveReply().status, 200);
}

}  // namespace
}  // namespace vardello::testing
