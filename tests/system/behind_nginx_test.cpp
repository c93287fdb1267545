// The site behind nginx, set up as the operators' guide shows, over plain HTTP for the test.
#include <fmt/format.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <stdexcept>

#include "tests/support/test_site.h"
#include "tests/support/wait_until.h"

namespace vardello::testing {
namespace {

// The guide's settings, less the certificate, in a whole configuration of nginx's own.
constexpr std::string_view kSettings = R"(
daemon off;
worker_processes 1;
pid nginx.pid;
error_log stderr;
events {{ worker_connections 768; }}
http {{
  access_log off;
  client_body_temp_path temp;
  proxy_temp_path temp;
  fastcgi_temp_path temp;
  uwsgi_temp_path temp;
  scgi_temp_path temp;

  limit_conn_zone $binary_remote_addr zone=vardello_clients:10m;

  server {{
    listen 127.0.0.1:{};
    client_max_body_size 60m;
    limit_conn vardello_clients 96;
    client_header_timeout 40s;
    client_body_timeout 20s;
    send_timeout 60s;
    keepalive_timeout 15s;

    location / {{
      proxy_pass http://127.0.0.1:{};
      proxy_set_header Host $http_host;
      proxy_set_header X-Forwarded-Proto $scheme;
      proxy_set_header X-Forwarded-Host $http_host;
      proxy_set_header X-Forwarded-For $proxy_add_x_forwarded_for;
      proxy_cookie_flags ~ secure;
    }}
  }}
}}
)";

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
class Nginx {
 public:
  explicit Nginx(int sitePort) : port_(freePort()) {
    const auto temporary = folder_.path() / "temp";
    std::filesystem::create_directory(temporary);
    // Its workers may run as another user, and keep the bodies that they pass on there.
    std::filesystem::permissions(temporary, std::filesystem::perms::all);
    std::ofstream(folder_.path() / "nginx.conf") << fmt::format(kSettings, port_, sitePort);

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
