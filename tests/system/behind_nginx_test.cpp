// The site behind nginx, set up as the operators' guide shows, over plain HTTP for the test.
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "tests/support/at_once.h"
#include "tests/support/test_site.h"
#include "tests/support/wait_until.h"

namespace vardello::testing {
namespace {

// Debian's nginx.conf as the guide has it changed, with nginx's folders in the test's own; the guide's file
// for nginx is included whole.
constexpr std::string_view kMainSettings = R"(
daemon off;
worker_processes 1;
pid nginx.pid;
error_log stderr;
events {{ worker_connections {}; }}
http {{
  access_log off;
  client_body_temp_path temp;
  proxy_temp_path temp;
  fastcgi_temp_path temp;
  uwsgi_temp_path temp;
  scgi_temp_path temp;
  include vardello.conf;
}}
)";

std::string guide() {
  std::ifstream file(VARDELLO_SOURCE_FOLDER "/docs/operating.md");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void replace(std::string& text, std::string_view what, std::string_view with) {
  const auto at = text.find(what);
  if (at == std::string::npos) throw std::runtime_error(fmt::format("the guide no longer says {}", what));
  text.replace(at, what.size(), with);
}

// The guide's /etc/nginx/conf.d/vardello.conf, listening on a loopback port in place of the certificate's
// lines. Its sockets send 4 kB at a time, as to a unit on a slow line, so that a download whose unit reads
// nothing stays in progress with an attachment of kilobytes, not megabytes.
std::string guidesSettings(int port, int sitePort) {
  const std::string text = guide();
  constexpr std::string_view kBegin = "cat > /etc/nginx/conf.d/vardello.conf <<'EOF'\n";
  const auto begin = text.find(kBegin);
  const auto end = text.find("\nEOF\n", begin);
  if (begin == std::string::npos || end == std::string::npos) {
    throw std::runtime_error("the guide no longer shows nginx's settings");
  }
  std::string settings = text.substr(begin + kBegin.size(), end + 1 - begin - kBegin.size());
  replace(settings,
          "  listen 443 ssl;\n  ssl_certificate /etc/ssl/vardello.crt;\n"
          "  ssl_certificate_key /etc/ssl/private/vardello.key;\n",
          fmt::format("  listen 127.0.0.1:{} sndbuf=4k;\n", port));
  replace(settings, "proxy_pass http://127.0.0.1:8080;",
          fmt::format("proxy_pass http://127.0.0.1:{};", sitePort));
  return settings;
}

// What the guide sets worker_connections to in nginx.conf.
std::string guidesConnections() {
  const std::string text = guide();
  std::smatch found;
  if (!std::regex_search(text, found, std::regex(R"(/worker_connections (\d+);/)"))) {
    throw std::runtime_error("the guide no longer sets worker_connections");
  }
  return found[1];
}

int freePort() {
  const FileDescriptor probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{.sin_family = AF_INET, .sin_addr = {.s_addr = htonl(INADDR_LOOPBACK)}};
  socklen_t size = sizeof address;
  if (::bind(probe.get(), reinterpret_cast<const sockaddr*>(&address), size) != 0) {
    throw std::runtime_error("no port is free on loopback");
  }
  ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

// nginx in a folder of its own, on a free loopback port, in front of the site's port; ended with this object.
// It may open as many files as this process, whose server has raised its own limit.
class Nginx {
 public:
  explicit Nginx(int sitePort) : port_(freePort()) {
    const auto temporary = folder_.path() / "temp";
    std::filesystem::create_directory(temporary);
    // Its workers may run as another user, and keep the bodies that they pass on there.
    std::filesystem::permissions(temporary, std::filesystem::perms::all);
    std::ofstream(folder_.path() / "nginx.conf") << fmt::format(kMainSettings, guidesConnections());
    std::ofstream(folder_.path() / "vardello.conf") << guidesSettings(port_, sitePort);

    const std::string prefix = folder_.path().native() + "/";
    id_ = ::fork();
    if (id_ == 0) {
      // A master that is told to end ends its workers too.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      for (const char* program : {"nginx", "/usr/sbin/nginx"}) {
        ::execlp(program, "nginx", "-p", prefix.c_str(), "-c", "nginx.conf", "-e", "stderr", nullptr);
      }
      ::_exit(127);
    }
    EXPECT_TRUE(waitUntil([&] { return Client(port_).get("images/top.jpg").status == 200; }));
  }
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;
  ~Nginx() {
    ::kill(id_, SIGTERM);
    ::waitpid(id_, nullptr, 0);
  }

  int port() const { return port_; }

 private:
  TemporaryFolder folder_;
  int port_;
  pid_t id_ = 0;
};

// nginx sends a body on only once it has all of it, and then reads no answer until it has passed it all on.
TEST(BehindNginx, AFormOverTheLimitGetsTheSitesOwnAlert) {
  const TestSite site({.settings = "ProxyAddresses = 127.0.0.1\n"});
  const Nginx nginx(site.port());
  Client stranger(nginx.port());
  Client administrator(nginx.port());
  ASSERT_THAT(administrator.post("admin.asp", {{"user", "admin"}, {"password", TestSite::kPassword}}),
              RedirectsTo("list.asp"));
  const struct {
    const char* who;
    Client& client;
    std::size_t limit;
  } kCases[] = {{"a stranger", stranger, 1 << 20}, {"an account", administrator, 16 << 20}};
  for (const auto& [who, client, limit] : kCases) {
    SCOPED_TRACE(who);
    const Reply reply = client.post("edit_config.asp", {{"bumeng", std::string(limit, 'a')}});
    EXPECT_EQ(reply.status, 413);
    EXPECT_THAT(reply, Alerts("提交的内容过大。"));
  }
  EXPECT_THAT(site.sql("SELECT 部门 FROM bumeng WHERE length(部门) > 100"), IsEmpty());
}

// Far more than the buffers of nginx's socket and of the unit's together.
constexpr std::size_t kAttachmentBytes = 128 << 10;

struct Published {
  std::int64_t id;
  std::string attachment;  // its address on the site
};

Published publishWithAttachment(const TestSite& site, const std::vector<std::string>& to) {
  Client author = site.signIn("办公室");
  author.upload("通知.doc", std::string(kAttachmentBytes, 'x'));
  const auto id = site.publish(author, {.to = to});
  return {id, site.sql(fmt::format("SELECT 附件 FROM news WHERE ID = {}", id)).at(0)};
}

// A unit's download of the attachment, which reads the head of the answer and then nothing until it is told
// to read the rest, so that its request stays in progress meanwhile.
class Download {
 public:
  Download(int port, const std::string& target) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int buffer = 4096;
    ::setsockopt(socket_.get(), SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    const sockaddr_in proxy{.sin_family = AF_INET,
                            .sin_port = htons(static_cast<std::uint16_t>(port)),
                            .sin_addr = {.s_addr = htonl(INADDR_LOOPBACK)}};
    if (::connect(socket_.get(), reinterpret_cast<const sockaddr*>(&proxy), sizeof proxy) != 0) {
      throw std::runtime_error("cannot reach nginx");
    }
    const std::string request =
        fmt::format("GET /{} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nConnection: close\r\n\r\n", target, port);
    ::send(socket_.get(), request.data(), request.size(), MSG_NOSIGNAL);
  }

  // The status of the answer, once its head has come; 0 when none came.
  int status() {
    while (received_.find("\r\n\r\n") == std::string::npos && receive()) {
    }
    return Reply::parse(received_).status;
  }

  // The whole answer, once the proxy has closed the connection.
  Reply rest() {
    while (receive()) {
    }
    return Reply::parse(received_);
  }

 private:
  bool receive() {
    std::array<char, 65536> bytes{};
    const ssize_t count = ::recv(socket_.get(), bytes.data(), bytes.size(), 0);
    if (count <= 0) return false;
    received_.append(bytes.data(), static_cast<std::size_t>(count));
    return true;
  }

  FileDescriptor socket_;
  std::string received_;
};

// An office behind one address, as the proxy sees it, whose units all begin to download a document's
// attachment, as when it reaches every unit; meanwhile every unit's notifier polls and some sign for it.
TEST(BehindNginx, ServesAnOfficeBehindOneAddressWhileItsUnitsDownload) {
  constexpr int kUnits = 300;
  constexpr int kDownloads = 120;
  constexpr int kSigning = 30;
  const TestSite site({.settings = "ProxyAddresses = 127.0.0.1\n"});
  const Nginx nginx(site.port());
  std::vector<std::string> units;
  for (int i = 0; i < kUnits; ++i) {
    units.push_back(fmt::format("单位{}", i));
    site.addAccount(units.back());
  }
  const Published document = publishWithAttachment(site, units);
  std::vector<Client> notifiers;
  for (const std::string& unit : units) {
    notifiers.emplace_back(nginx.port());
    ASSERT_THAT(notifiers.back().post("zxadmin.asp", {{"user", unit}, {"password", TestSite::kPassword}}),
                RedirectsTo("zxPLOVA.asp"));
  }

  std::vector<Download> downloads;
  downloads.reserve(kDownloads);
  for (int i = 0; i < kDownloads; ++i) {
    downloads.emplace_back(nginx.port(), document.attachment);
    ASSERT_EQ(downloads.back().status(), 200) << "download " << i;
  }
  std::vector<Socket> polls;
  polls.reserve(kUnits);
  for (const Client& notifier : notifiers) {
    polls.emplace_back(nginx.port()).send(notifier.head("GET", "zxPLOVA.asp", "", 0));
  }
  const auto signatures =
      atOnce(kSigning, [&](int i) { return TestSite::signFor(Client(nginx.port()), document.id, units[i]); });

  EXPECT_EQ(std::ranges::count_if(polls,
                                  [](Socket& poll) {
                                    const Reply reply = Reply::parse(poll.receiveAll());
                                    return reply.status == 200 &&
                                           reply.text.find("本次查询时间") != std::string::npos;
                                  }),
            kUnits);
  for (const Reply& signature : signatures) EXPECT_THAT(signature, Alerts("您已成功签收本公文！"));
  EXPECT_EQ(site.sql("SELECT count(*) FROM qsnews WHERE 签收人 IS NOT NULL").at(0), std::to_string(kSigning));
  for (Download& download : downloads) EXPECT_EQ(download.rest().bytes.size(), kAttachmentBytes);
}

// One client may have as many requests in progress as the site itself would let it have connections, and
// no more; then whatever it asks for is answered with the site's page, which needs nothing further.
TEST(BehindNginx, RefusesAClientBeyondTheSitesShareWithTheSitesBusyPage) {
  constexpr int kShare = 2500;  // an eighth of the most connections that the site takes
  const TestSite site({.settings = "ProxyAddresses = 127.0.0.1\n"});
  const Nginx nginx(site.port());
  const Published document = publishWithAttachment(site, {"一中"});
  std::vector<Download> downloads;
  downloads.reserve(kShare);
  for (int i = 0; i < kShare; ++i) {
    downloads.emplace_back(nginx.port(), document.attachment);
    ASSERT_EQ(downloads.back().status(), 200) << "download " << i;
  }

  Client unit(nginx.port());
  const struct {
    const char* name;
    std::function<Reply()> ask;
  } kCases[] = {
      {"a page", [&] { return unit.get("index.asp"); }},
      {"a picture", [&] { return unit.get("images/top.jpg"); }},
      {"a signature", [&] { return TestSite::signFor(unit, document.id, "一中"); }},
  };
  for (const auto& [name, ask] : kCases) {
    SCOPED_TRACE(name);
    const Reply reply = ask();
    EXPECT_EQ(reply.status, 503);
    EXPECT_THAT(reply.text, HasSubstr("服务器繁忙，请稍后再试。"));
    for (const char* loading : {"src=", "href=", "url(", "@import"}) {
      EXPECT_THAT(reply.text, Not(HasSubstr(loading)));
    }
  }
}

// nginx passes on the body of a GET too, and shows its own error page when the site closes the connection on
// it.
TEST(BehindNginx, AGetWithABodyGetsThePage) {
  const TestSite site({.settings = "ProxyAddresses = 127.0.0.1\n"});
  const Nginx nginx(site.port());
  const Reply reply = Client(nginx.port()).send("GET", "index.asp", "application/json", R"({"page": 1})");
  EXPECT_EQ(reply.status, 200);
  EXPECT_THAT(reply, Shows("公文"));
}

// A script may stream a body in chunks, with no length; nginx takes it whole and passes it on with its
// length, while the site itself refuses such a body.
TEST(BehindNginx, PassesOnABodySentInChunksWithItsLength) {
  const TestSite site({.settings = "ProxyAddresses = 127.0.0.1\n"});
  const Nginx nginx(site.port());
  const std::string form = encodedFields({{"user", "admin"}, {"password", TestSite::kPassword}});
  const auto chunked = [&](int port) {
    Socket socket(port);
    socket.send(fmt::format(
        "POST /admin.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nReferer: http://127.0.0.1/admin.asp\r\n"
        "Accept: text/html\r\nContent-Type: application/x-www-form-urlencoded\r\nConnection: close\r\n"
        "Transfer-Encoding: chunked\r\n\r\n{:x}\r\n{}\r\n0\r\n\r\n",
        form.size(), form));
    return Reply::parse(socket.receiveAll());
  };
  EXPECT_THAT(chunked(nginx.port()), RedirectsTo("list.asp"));
  EXPECT_EQ(chunked(site.port()).status, 411);
}

}  // namespace
}  // namespace vardello::testing
