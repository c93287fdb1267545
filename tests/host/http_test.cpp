// The host, over a real socket.
#include <fmt/format.h>

#include <fstream>
#include <thread>

#include "host/charset.h"
#include "host/client_address.h"
#include "tests/support/server_process.h"
#include "tests/support/test_site.h"

namespace vardello::testing {
namespace {

constexpr std::string_view kFormType = "application/x-www-form-urlencoded";

struct Http : SiteTest {
  // Sends bytes that a well-behaved client would not, and reads until the server closes the
  // connection. A request sent this way must therefore ask for the close or be one that the server
  // ends itself.
  Reply sendRaw(std::string_view bytes) {
    Socket socket(site.port());
    socket.send(bytes);
    return Reply::parse(socket.receiveAll());
  }

  // The newest row has the highest id, so this is what the last post added; at(0) throws if the
  // table is empty.
  std::string lastDepartment() { return site.sql("SELECT 部门 FROM bumeng ORDER BY id DESC").at(0); }
};

TEST_F(Http, SendsPagesInGbkAndLetsNoCacheAnswerForThem) {
  const Reply home = site.visitor().get("");
  EXPECT_THAT(home, HasMarkup("<title>Vardello</title>\r\n"));
  // Browsers read the label gb2312 as GBK, which is why characters that only GBK has can be sent
  // under it.
  EXPECT_EQ(home.header("Content-Type"), "text/html; charset=gb2312");
  EXPECT_THAT(home.bytes, HasSubstr("\"\xCB\xCE\xCC\xE5\""));  // 宋体
  // With no-cache a stored copy may be kept but must be checked with the server before it is used;
  // no-store would forbid keeping it.
  EXPECT_THAT(home.header("Cache-Control"), AllOf(HasSubstr("no-cache"), Not(HasSubstr("no-store"))));
}

TEST_F(Http, MatchesNamesInAnyCaseAndJoinsARepeatedField) {
  // Both spellings name one field, so its two values reach the page joined by a comma and a space.
  site.signIn("admin").post("EDIT_Config.ASP", {{"BUMENG", "甲"}, {"bumeng", "乙"}});
  EXPECT_EQ(lastDepartment(), "甲, 乙");
}

TEST_F(Http, ARedirectDropsWhatWasBuffered) {
  const Reply reply = site.visitor().get("config.asp");
  EXPECT_THAT(reply, RedirectsTo("admin.asp"));
  EXPECT_THAT(reply.bytes, IsEmpty());
}

TEST_F(Http, CarriesTextFromFormToDatabaseToPage) {
  // Each case follows one value: as the browser posts it, as the database holds it in UTF-8, and
  // as the page sends it in GBK. What GBK lacks goes out as a numeric reference. In the third case
  // the surrogates D842 and DFB7 combine to U+20BB7, which is 134071 in decimal.
  const struct {
    const char* posted;
    const char* stored;
    const char* shownBytes;
  } kCases[] = {
      {"a%E9%46", "a镕", "a\xE9\x46"},                         // only GBK has it
      {"b%26%23134071%3B", "b𠮷", "b&#134071;"},               // not even GBK has it
      {"c%u9555%uD842%uDFB7", "c镕𠮷", "c\xE9\x46&#134071;"},  // a script's escape()
      {"d%26%2365%3B", "d&#65;", "d&amp;#65;"},                // typed, for a browser would have sent "A"
      {"e+%2B%zz%", "e +%zz%", "e +%zz%"},
      {"f%81%22", "f\uFFFD\"", "f&#65533;&quot;"},  // a stray lead byte leaves the quote alone
      {"g%00%uD800%FF", "g\uFFFD\uFFFD\uFFFD", "g&#65533;&#65533;&#65533;"},
  };
  Client admin = site.signIn("admin");
  for (const auto& [posted, stored, shownBytes] : kCases) {
    SCOPED_TRACE(posted);
    admin.send("POST", "edit_config.asp", kFormType, fmt::format("bumeng={}", posted));
    EXPECT_EQ(lastDepartment(), stored);
    // The angle brackets pin the whole content of an element, so that a stray byte before or after
    // the value fails too.
    EXPECT_THAT(admin.get("edit_config.asp").bytes, HasSubstr(fmt::format(">{}<", shownBytes)));
  }
}

TEST_F(Http, ServesStaticFilesAndAnswersConditionalRequests) {
  // The file is found although the case differs, and the query has no part in finding it.
  const Reply picture = site.visitor().get("IMAGES/Top.JPG?v=1");
  EXPECT_EQ(picture.header("Content-Type"), "image/jpeg");
  EXPECT_EQ(picture.bytes, readFile(VARDELLO_SITE_FOLDER "/images/top.jpg"));

  // The picture's own ETag and date, sent back, mean that the client's copy is current. A date
  // that cannot be read is ignored, and the whole file is sent.
  const std::tuple<std::string, std::string, int> cases[] = {
      {"If-None-Match", picture.header("ETag"), 304},
      {"If-None-Match", "\"another\"", 200},
      {"If-Modified-Since", picture.header("Last-Modified"), 304},
      {"If-Modified-Since", "Thu, 01 Jan 1998 00:00:00 GMT", 200},
      {"If-Modified-Since", "yesterday", 200}};
  for (const auto& [name, value, status] : cases) {
    Client client = site.visitor();
    client.headers[name] = value;
    const Reply reply = client.get("images/top.jpg");
    EXPECT_EQ(reply.status, status) << name << ": " << value;
    EXPECT_EQ(reply.bytes.empty(), status == 304);
  }
}

TEST_F(Http, NoPathLeadsOutOfTheStaticSite) {
  const std::string database = "Database/" + site.server().settings.DatabasePath.filename().native();
  // The same few targets are tried through different spellings: dots and slashes as %2e, %2f and
  // %u002e, a backslash as %5c, an absolute path and a NUL before another ending. Then come a
  // folder, include files, the settings and the database, which lie under the site but are not
  // served.
  const std::string paths[] = {"../runtime/folding.js",
                               "images/../../runtime/folding.js",
                               "%2e%2e%2fruntime%2ffolding.js",
                               "%u002e%u002e/runtime/folding.js",
                               "..%5cruntime%5cfolding.js",
                               std::string(VARDELLO_SOURCE_FOLDER) + "/runtime/folding.js",
                               "images/top.jpg%00.asp",
                               "images/",
                               "images/head.fix",
                               "images/body.Fix",
                               "vardello.ini",
                               "upfile/../vardello.ini",
                               database,
                               "upfile/..%2f" + database};
  // An administrator asks, so that each 404 is due to the path and not to a missing sign-in.
  Client admin = site.signIn("admin");
  for (const auto& path : paths) EXPECT_EQ(admin.get(path).status, 404) << path;
}

TEST_F(Http, RefusesOversizedAndMalformedRequestsAndServesTheNext) {
  const Client client = site.visitor();
  // Content-Length is taken from the body, so these requests are complete as HTTP and are refused
  // for what they hold.
  const auto post = [&](std::string_view type, const std::string& body) {
    return client.head("POST", "admin.asp", type, body.size()) + body;
  };
  const std::string whole = uploadBody("a.doc", "content");
  // The gigabyte is only announced, and must be refused without waiting for it. The upload type
  // without a boundary cannot be split into parts. The last body lacks its final 25 bytes but
  // states its shortened length, so the form breaks off while the request does not.
  const std::pair<std::string, int> cases[] = {
      {client.head("DELETE", "index.asp", "", 0), 405},
      {"GET index.asp HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 400},
      {"POST /admin.asp HTTP/1.1\r\nHost: a\r\nContent-Length: many\r\n\r\n", 400},
      {client.head("POST", "admin.asp", kFormType, 1 << 30), 413},
      {post(kFormType, std::string(kMostFields, '&')), 413},
      {post("multipart/form-data", whole), 400},
      {post(kUploadType, whole.substr(0, whole.size() - 25)), 400}};
  for (const auto& [request, status] : cases) EXPECT_EQ(sendRaw(request).status, status) << request;

  // A connection that is closed with bytes unread may lose the answer.
  const std::string tooLong(100'000, 'a');
  // A chunk begins with its size in hexadecimal, here 186a0 for 100,000. Eleven of them make 1.1
  // million bytes with no length stated beforehand.
  const std::string chunk = fmt::format("{:x}\r\n{}\r\n", tooLong.size(), tooLong);
  for (const std::string& request :
       {"GET /" + tooLong + " HTTP/1.1\r\n\r\n", "GET / HTTP/1.1\r\nCookie: " + tooLong + "\r\n\r\n",
        std::string("\x16\x03\x01\x02\r\n\r\n"),
        fmt::format(
            "POST /admin.asp HTTP/1.1\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n{}0\r\n\r\n",
            fmt::join(std::vector(11, chunk), ""))}) {
    // 0 is the status where no answer arrived at all.
    EXPECT_THAT(sendRaw(request).status, ::testing::AnyOf(0, 400, 411, 413, 414, 431))
        << request.substr(0, 40);
  }
  // The server must have outlived every request above.
  EXPECT_EQ(site.visitor().get("admin.asp").status, 200);
}

// A GET or HEAD has no use for a body, but some clients send one, and a proxy such as nginx reads no answer
// before it has passed all of it on. Each is answered, and the next request on the connection too.
TEST_F(Http, AnswersAGetOrHeadThatCarriesABody) {
  Client client = site.visitor();
  const std::string body(1000, 'a');
  // Takes the close out of a head that the client has built, so that a second request can follow
  // on the same connection. The header must be there, as erase() throws when the search finds
  // nothing.
  const auto keptOpen = [](std::string head) {
    constexpr std::string_view kClose = "Connection: close\r\n";
    return head.erase(head.find(kClose), kClose.size());
  };
  // This one keeps its "Connection: close", which ends the connection and lets receiveAll()
  // return.
  const std::string next = client.head("GET", "images/top.jpg", "", 0);
  const struct {
    const char* kind;
    std::string request;
    std::vector<std::string> statuses;
  } kCases[] = {
      {"a GET",
       keptOpen(client.head("GET", "index.asp", kFormType, body.size())) + body + next,
       {"200", "200"}},
      {"a HEAD",
       keptOpen(client.head("HEAD", "index.asp", kFormType, body.size())) + body + next,
       {"200", "200"}},
      // Like any body of no stated length, answered at once before it is read, and the connection closed.
      {"a GET in chunks",
       "GET /index.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\nTransfer-Encoding: chunked\r\n\r\n" +
           fmt::format("{:x}\r\n{}\r\n0\r\n\r\n", body.size(), body) + next,
       {"411"}},
      // Refused before the client sends it, as one that waits for leave does.
      {"a GET that announces a large body", client.head("GET", "index.asp", kFormType, 1 << 20), {"400"}},
  };
  for (const auto& [kind, request, statuses] : kCases) {
    SCOPED_TRACE(kind);
    Socket socket(site.port());
    socket.send(request);
    // Each answer begins with "HTTP/1.1 " and its status. Two statuses show that the body was
    // passed over and not read as the start of the next request.
    EXPECT_THAT(between(socket.receiveAll(), "HTTP/1.1 ", " "), ::testing::ElementsAreArray(statuses));
  }
}

// What names the site and where a request comes from is read as one address, so a request that says it twice
// or, in HTTP/1.1, not at all is refused before any page runs for it.
TEST_F(Http, RefusesARequestThatNamesTheSiteOrItsSourceTwiceOrNotAtAll) {
  Client admin = site.signIn("admin");
  const std::string address = fmt::format("127.0.0.1:{}", site.port());
  const std::string form = "bumeng=甲";
  const std::string head = admin.head("POST", "edit_config.asp", kFormType, form.size());
  // The head is cut into its request line and its headers, both with their line ends but without
  // the blank line, so that a case can change the line or add headers before the blank line goes
  // on.
  const std::string line = head.substr(0, head.find("\r\n") + 2);
  const std::string headers = head.substr(line.size(), head.size() - line.size() - 2);
  const std::string host = fmt::format("Host: {}\r\n", address);
  // The Host line is found by its exact text, so `host` must be written just as the client writes
  // it.
  const std::string withoutHost =
      headers.substr(0, headers.find(host)) + headers.substr(headers.find(host) + host.size());
  const struct {
    const char* kind;
    std::string request;
    ::testing::Matcher<int> status;
    // Whether the post must have added its row. A refusal has to come before the page runs, so the
    // status alone would not prove it.
    bool changes = false;
  } kCases[] = {
      {"once each", line + headers, 200, true},
      {"two Referers", line + headers + "Referer: http://evil.test/x\r\n", 400},
      {"two Hosts", line + headers + "Host: evil.test\r\n", 400},
      {"two Origins",
       fmt::format("{}{}Origin: http://{}\r\nOrigin: http://evil.test\r\n", line, headers, address), 400},
      {"no Host", line + withoutHost, 400},
      {"no Host, in HTTP/1.0", "POST /edit_config.asp HTTP/1.0\r\n" + withoutHost, ::testing::Ne(400)},
  };
  for (const auto& [kind, request, status, changes] : kCases) {
    SCOPED_TRACE(kind);
    // With the table emptied for each case, a row found afterwards can only come from this
    // request.
    site.sql("DELETE FROM bumeng");
    EXPECT_THAT(sendRaw(std::string(request).append("\r\n").append(form)).status, status);
    EXPECT_EQ(site.sql("SELECT 部门 FROM bumeng").size(), changes ? 1 : 0);
  }
}

TEST_F(Http, StalledRequestsHoldUpNobody) {
  const std::string form = "user=admin&password=secret";
  // Keeping the sockets here keeps their connections open; each has sent its headers and owes the
  // body.
  std::vector<Socket> stalled;
  for (int i = 0; i < 100; ++i) {
    stalled.emplace_back(site.port()).send(site.visitor().head("POST", "admin.asp", kFormType, form.size()));
  }
  EXPECT_EQ(site.visitor().get("admin.asp").status, 200);

  // They were still open, so the answer has not waited for their end.
  for (Socket& socket : stalled) {
    // With the body sent at last, each request must go on as if it had never paused.
    socket.send(form);
    ASSERT_THAT(Reply::parse(socket.receiveAll()), RedirectsTo("list.asp"));
  }
}

TEST(StalledRequest, IsClosedInTheEnd) {
  // A patience of one second keeps the wait for the close short.
  const TestSite site({.patience = std::chrono::seconds(1)});
  Socket socket(site.port());
  socket.send("GET /admin.asp HTTP/1.1\r\n");
  EXPECT_THAT(socket.receiveAll(), IsEmpty());
  // The rest of the request comes too late and must bring no answer.
  socket.send("Connection: close\r\n\r\n");
  EXPECT_THAT(socket.receiveAll(), IsEmpty());
}

// Sends `piece` every moment, so that the connection never falls silent, until the server closes it. Returns
// how long that took from `begun`.
std::chrono::steady_clock::duration trickledUntilClosed(Socket& socket,
                                                        std::chrono::steady_clock::time_point begun,
                                                        std::string_view piece = "X-More: 1\r\n") {
  // The sending needs a thread of its own because receiveAll() below blocks until the server
  // closes. When the function returns, the jthread is told to stop and is joined. The time is
  // taken before that, so the last pause of up to 250 milliseconds is not counted.
  std::jthread trickle([&](const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      socket.send(piece);
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  });
  // The connection must end without any answer.
  EXPECT_THAT(socket.receiveAll(), IsEmpty());
  return std::chrono::steady_clock::now() - begun;
}

TEST(StalledRequest, IsClosedAtItsDeadlineHoweverItTrickles) {
  constexpr auto kDeadline = std::chrono::seconds(2);
  constexpr auto kLate = kDeadline + std::chrono::seconds(3);
  // A piece every 250 milliseconds never lets the four seconds of silence pass, so only the
  // deadline of two seconds can end the connection. The lower bound of the checks rules out a
  // close that comes too early, the upper one a deadline that each new header would push back.
  const TestSite site({.patience = std::chrono::seconds(4), .headerPatience = kDeadline});
  constexpr std::string_view kRequest = "GET /admin.asp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

  // A new connection's deadline counts from its opening, since an attacker could just stay silent.
  auto begun = std::chrono::steady_clock::now();
  Socket fresh(site.port());
  fresh.send("GET /admin.asp HTTP/1.1\r\n");
  EXPECT_THAT(trickledUntilClosed(fresh, begun), AllOf(::testing::Ge(kDeadline), ::testing::Lt(kLate)));

  // A kept-alive connection is idle for longer than the deadline, which only silence ends; its next request
  // counts from its line.
  Socket kept(site.port());
  kept.send(kRequest);
  EXPECT_EQ(kept.receiveReply().status, 200);
  // Two and a half seconds are more than the deadline but less than the four seconds of patience,
  // so the idle connection must survive them.
  std::this_thread::sleep_for(kDeadline + std::chrono::milliseconds(500));
  kept.send(kRequest);
  EXPECT_EQ(kept.receiveReply().status, 200);
  // The clock starts again just before the new request line; the time spent idle must not be
  // charged to it.
  begun = std::chrono::steady_clock::now();
  kept.send("GET /admin.asp HTTP/1.1\r\n");
  EXPECT_THAT(trickledUntilClosed(kept, begun), AllOf(::testing::Ge(kDeadline), ::testing::Lt(kLate)));
}

// A body must keep coming after its headers: within an allowance as long as theirs, then at a least rate.
TEST(StalledBody, IsClosedWhenItComesSlowerThanAPoorLine) {
  constexpr auto kAllowance = std::chrono::seconds(2);
  constexpr auto kLate = kAllowance + std::chrono::seconds(3);
  // The patience of eight seconds lies beyond `kLate`, which is five. A connection closed before
  // then was closed for its slow body and not for its silence.
  const TestSite site({.patience = std::chrono::seconds(8), .headerPatience = kAllowance});
  const std::string fieldHead = "------boundary\r\nContent-Disposition: form-data; name=\"user\"\r\n\r\n";
  Client waiting = site.visitor();
  // The client sends its headers and holds the body back until the server asks for it.
  waiting.headers["Expect"] = "100-continue";
  const struct {
    const char* name;
    std::string head;
    std::string trickle;  // nothing for a body that never comes
  } kCases[] = {
      {"a form", site.visitor().head("POST", "admin.asp", kFormType, 100'000) + "user=", "x"},
      {"a multipart field", site.visitor().head("POST", "admin.asp", kUploadType, 100'000) + fieldHead, "x"},
      {"a body awaited with 100-continue", waiting.head("POST", "admin.asp", kFormType, 100'000), ""},
  };
  for (const auto& [name, head, trickle] : kCases) {
    SCOPED_TRACE(name);
    Socket socket(site.port());
    socket.send(head);
    const auto begun = std::chrono::steady_clock::now();
    if (trickle.empty()) {
      // The "100 Continue" comes first, and then nothing more.
      EXPECT_THAT(socket.receiveSome(), HasSubstr(" 100 "));
      EXPECT_THAT(socket.receiveAll(), IsEmpty());
      EXPECT_LT(std::chrono::steady_clock::now() - begun, kLate);
    } else {
      EXPECT_THAT(trickledUntilClosed(socket, begun, trickle),
                  AllOf(::testing::Ge(kAllowance), ::testing::Lt(kLate)));
    }
  }

  // Ten kilobytes a second, for twice the allowance.
  const std::string form =
      "user=admin&password=" + std::string(TestSite::kPassword) + "&more=" + std::string(40'000, 'x');
  // About 41 pieces of 1,000 bytes with a tenth of a second between them take some four seconds.
  // The allowance of two seconds has long run out by the end, so it is the rate that keeps this
  // connection open.
  Socket poorLine(site.port());
  poorLine.send(site.visitor().head("POST", "admin.asp", kFormType, form.size()));
  for (std::size_t sent = 0; sent < form.size(); sent += 1000) {
    poorLine.send(std::string_view(form).substr(sent, 1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The sign-in succeeds, so the slow body was read to its end.
  EXPECT_THAT(Reply::parse(poorLine.receiveAll()), RedirectsTo("list.asp"));
}

TEST_F(Http, NoValueAddsAResponseHeader) {
  const Reply reply =
      site.signIn("办公室").post("add_to.asp?back=list.asp%3Fa%0D%0AX-Added:%201", Draft().form());
  EXPECT_EQ(reply.status, 302);
  EXPECT_EQ(reply.header("X-Added"), "");

  // The same rule is checked on the response itself, without a page in between. The line end is
  // percent-encoded and stays within the one value, while the space is left as it is.
  Response response;
  response.redirect("a\r\nX-Added: 1");
  EXPECT_EQ(response.headers().back().second, "a%0D%0AX-Added: 1");
}

TEST_F(Http, NoAnswerButTheEmbeddableListMayBeFramedByAnotherSite) {
  Client admin = site.signIn("admin");
  Client underAnotherName = site.visitor();
  underAnotherName.headers["Host"] = "elsewhere.test";
  // The replies are fetched while the table is built, so every request has been made before the
  // first check.
  const struct {
    const char* what;
    Reply reply;
    int status;
    bool framable;
  } kCases[] = {
      {"a page", site.visitor().get("index.asp"), 200, false},
      {"a page of an account", admin.get("editlist.asp"), 200, false},
      {"a redirect", site.visitor().get("config.asp"), 302, false},
      {"a static file", site.visitor().get("images/top.jpg"), 200, false},
      {"a file that is not there", site.visitor().get("nothere.asp"), 404, false},
      {"a name that is not served", underAnotherName.get("index.asp"), 421, false},
      {"a method that is not served", site.visitor().send("PUT", "index.asp", kFormType, ""), 405, false},
      {"the embeddable list", site.visitor().get("dy.asp"), 200, true},
      {"the embeddable list of a type", site.visitor().get("DY.asp?lx=true&lb=1"), 200, true},
  };
  for (const auto& [what, reply, status, framable] : kCases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(reply.status, status);
    // The two headers go together: browsers that know frame-ancestors follow it and the others
    // follow X-Frame-Options. The embeddable list must send neither, since either one would keep
    // it out of another site's frame.
    EXPECT_EQ(reply.header("X-Frame-Options"), framable ? "" : "SAMEORIGIN");
    EXPECT_EQ(reply.header("Content-Security-Policy"), framable ? "" : "frame-ancestors 'self'");
  }
}

// A proxy that the operator has not listed would have every visitor seem to be the proxy, and its HTTPS
// unseen.
TEST(UnlistedProxy, IsNamedInTheLogOnceWithTheSettingToList) {
  const TemporaryFolder data;
  std::ofstream(data.path() / "vardello.ini") << "DatabasePath = a.asp\nProxyAddresses = 127.0.0.2\n";
  ServerProcess server(data.path());
  // Sends what a proxy adds for a visitor who came over HTTPS. The page is served whether or not
  // the peer is listed.
  const auto forwardFrom = [&](const std::string& peer) {
    Client client = server.visitor(peer);
    client.headers["X-Forwarded-Proto"] = "https";
    EXPECT_EQ(client.get("index.asp").status, 200);
  };
  // Neither a listed proxy that forwards nor an unlisted visitor who does not is worth a line in
  // the log.
  forwardFrom("127.0.0.2");
  EXPECT_EQ(server.visitor("127.0.0.3").get("index.asp").status, 200);
  EXPECT_THAT(server.errors(), IsEmpty());

  forwardFrom("127.0.0.3");
  forwardFrom("127.0.0.4");
  EXPECT_THAT(server.errors(),
              ::testing::MatchesRegex("[0-9: -]+ 127\\.0\\.0\\.3 sent [^\n]*ProxyAddresses[^\n]*\n"));
}

// The gate's refusal names the address that the host has made out.
std::string addressSeen(const TestSite& site, Client client) {
  // The gate has to be switched on before the page is asked for, or there would be no refusal to
  // read the address from.
  site.sql("UPDATE config SET 开关 = -1 WHERE ID = 2");
  return between(client.get("index.asp").text, "[ ", " ]").at(0);
}

TEST(ClientAddress, IsTheLastThatIsNoTrustedProxy) {
  const TestSite site({.settings = "ProxyAddresses = 127.0.0.2, 10.0.0.1\n"});
  const struct {
    const char* peer;
    const char* forwardedFor;
    const char* client;
  } kCases[] = {{"127.0.0.3", "192.168.1.20", "127.0.0.3"},
                {"127.0.0.2", "", "127.0.0.2"},
                {"127.0.0.2", "192.168.1.20", "192.168.1.20"},
                {"127.0.0.2", "192.168.1.20, 172.16.0.9", "172.16.0.9"},
                {"127.0.0.2", "192.168.1.20, 172.16.0.9,10.0.0.1", "172.16.0.9"},
                {"127.0.0.2", "::ffff:172.16.0.9", "172.16.0.9"},
                // What is no address ends the walk, where a gate that compares the first three groups would
                // take it for one.
                {"127.0.0.2", "<b>.1.2", "127.0.0.2"},
                {"127.0.0.2", "10.1.1", "127.0.0.2"},
                {"127.0.0.2", "192.168.1.20, 10.1.1.5.evil", "127.0.0.2"},
                {"127.0.0.2", "10.1.1.5.evil, 192.168.1.20, 10.0.0.1", "192.168.1.20"},
                {"127.0.0.2", "192.168.1.20, 10.1.1.5.evil, 10.0.0.1", "10.0.0.1"}};
  for (const auto& [peer, forwardedFor, expected] : kCases) {
    Client client = site.visitor(peer);
    client.headers["X-Forwarded-For"] = forwardedFor;
    EXPECT_EQ(addressSeen(site, client), expected) << forwardedFor;
  }
}

TEST(ClientAddress, IsDottedOnADualStackSocket) {
  // An IPv6 socket that only the loopback address reaches.
  const std::string listen = "[::ffff:127.0.0.1]:0";
  try {
    // The trial only finds out whether such a socket can be opened. It is closed at the end of the
    // block, and port 0 lets the system choose a free port each time.
    const Listener trial(listen);
  } catch (const std::runtime_error& error) {
    GTEST_SKIP() << "no IPv6 here: " << error.what();
  }
  const TestSite site({.listen = listen});
  EXPECT_EQ(addressSeen(site, site.visitor("127.0.0.9")), "127.0.0.9");
}

TEST(ClientAddress, StandsForItsWholeSlash48OverIPv6) {
  // The first 48 bits are the first three groups, so 2001:db8:1:2 and 2001:db8:1:ff00 fall
  // together while 2001:db8:2 stays apart. An IPv4 address stands for itself, also when written in
  // its IPv6 form, and text that is no address comes back unchanged.
  const struct {
    const char* address;
    const char* client;
  } kCases[] = {{"192.0.2.7", "192.0.2.7"},
                {"fd00::1", "fd00::/48"},
                {"fd00::9", "fd00::/48"},
                {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1::/48"},
                {"2001:db8:1:ff00::1", "2001:db8:1::/48"},  // another /56 of the same line
                {"2001:db8:2::1", "2001:db8:2::/48"},
                {"::1", "::/48"},
                {"::ffff:10.0.0.1", "10.0.0.1"},
                {"unknown", "unknown"}};
  for (const auto& [address, expected] : kCases) EXPECT_EQ(clientOf(address), expected) << address;
}

}  // namespace
}  // namespace vardello::testing
