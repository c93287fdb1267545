/*
 * Sends real requests over loopback from a Fetcher to a plain server or a TLS one in the same
 * process, and compares the answer as one line of text. `server` points at the one in use, and
 * listenOn() and address() follow it. A test fills `reply`, calls fetch(), which runs an event
 * loop until the answer comes, and may then read in `request` what that fetch sent, redirects
 * included.
 */
#include "notifier/fetcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <string>

#include "tests/notifier/private_authority.h"

namespace tindrel {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

// A server on loopback that sends whatever `reply` holds and leaves the connection open.
struct Fetching : testing::Test {
  Fetching() {
    // A proxy set up on the machine must not come between the fetcher and loopback.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // Both servers are wired once, so listenOn() can close and reopen them freely. The signal
    // comes when a connection is in the queue, which for TLS is after the handshake.
    for (QTcpServer* each : {&plain, static_cast<QTcpServer*>(&encrypted)}) {
      QObject::connect(each, &QTcpServer::pendingConnectionAvailable, [this, each] {
        QTcpSocket* client = each->nextPendingConnection();
        QObject::connect(client, &QTcpSocket::readyRead, [this, client] {
          request += client->readAll().toStdString();
          // True when the latest request is for /status. After a redirect `request` holds "GET
          // /status" and then "GET /signin": the last "GET " is the second, the last "GET /status"
          // the first, so the positions differ and `elsewhere` goes out.
          const bool forStatus = request.rfind("GET /status") == request.rfind("GET ");
          // A request may arrive in pieces; the blank line ends it, as a GET has no body.
          if (request.ends_with("\r\n\r\n")) client->write(forStatus ? reply : elsewhere);
        });
      });
    }
    listenOn("127.0.0.1");
  }

  // No port is named, so the system picks one at each call; take address() afresh afterwards.
  void listenOn(const QString& host) {
    server->close();
    EXPECT_TRUE(server->listen(QHostAddress(host)));
  }

  // Serves over TLS from now on, with the certificate that `authority` gave the site.
  void encryptWith(const PrivateAuthority& authority) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(authority.certificate("site"));
    tls.setPrivateKey(authority.siteKey());
    encrypted.setSslConfiguration(tls);
    // This must close the plain server, so it comes before `server` changes; listenOn() closes
    // only the current one.
    server->close();
    server = &encrypted;
    listenOn("127.0.0.1");
  }

  QString address() const {
    return QString("%1://%2:%3/status")
        .arg(server == &encrypted ? "https" : "http", server->serverAddress().toString())
        .arg(server->serverPort());
  }

  // The kind of the answer and its page.
  std::string fetch(Fetcher& fetcher, const QString& address) {
    request.clear();
    std::string body;
    QEventLoop loop;
    // The callback has to come from within exec(). A quit() before that is lost and the loop would
    // wait for ever, so even a malformed address must be answered later, not inside this call.
    fetcher.fetch(address, [&](const Answer& answer) {
      // Indexed by the kind, so the words must stand in the order of the enum's values.
      constexpr const char* kKinds[] = {"none", "untrusted", "server error", "page", "other page", "refusal"};
      body = kKinds[answer.kind] + (": " + answer.page.toStdString());
      loop.quit();
    });
    loop.exec();
    return body;
  }

  // QCoreApplication keeps a reference to the count, so the count is declared first and outlives
  // it.
  int argumentCount = 0;
  QCoreApplication application{argumentCount, nullptr};
  QTcpServer plain;
  QSslServer encrypted;
  QTcpServer* server = &plain;
  QByteArray reply;  // to a request for /status
  QByteArray elsewhere = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nsign in";
  std::string request;
};

TEST_F(Fetching, CarriesTheBrowsersCookiesToTheirHostAndTakesNoneFromTheAnswer) {
  reply = "HTTP/1.1 200 OK\r\nSet-Cookie: session=signed-out; Path=/\r\nContent-Length: 4\r\n\r\npage";
  QNetworkCookie cookie("session", "signed-in");
  cookie.setDomain("127.0.0.1");
  cookie.setPath("/");
  Fetcher fetcher(30s);
  fetcher.addCookie(cookie);

  EXPECT_EQ(fetch(fetcher, address()), "page: page");
  // The first answer tried to replace the cookie; only this second request can show whether it
  // did.
  EXPECT_EQ(fetch(fetcher, address()), "page: page");
  EXPECT_THAT(request, HasSubstr("session=signed-in"));

  listenOn("127.0.0.2");
  EXPECT_EQ(fetch(fetcher, address()), "page: page");
  EXPECT_THAT(request, Not(HasSubstr("session=")));

  // Back to the cookie's own host, since its absence elsewhere would prove nothing about the
  // removal.
  listenOn("127.0.0.1");
  fetcher.removeCookie(cookie);
  EXPECT_EQ(fetch(fetcher, address()), "page: page");
  EXPECT_THAT(request, Not(HasSubstr("session=")));
}

TEST_F(Fetching, TellsThePageFromAnotherAndARefusalOfTheSiteFromAFailure) {
  // Short, because two cases wait it out on an open connection: the page that promises 99 bytes
  // and sends 11, and the empty reply.
  Fetcher fetcher(300ms);
  const struct {
    const char* reply;
    const char* answer;
  } cases[] = {
      {"HTTP/1.1 302 Found\r\nLocation: /signin\r\nContent-Length: 0\r\n\r\n", "other page: sign in"},
      {"HTTP/1.1 421 Misdirected Request\r\nContent-Length: 4\r\n\r\npage", "refusal: "},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\npage", "refusal: "},
      {"HTTP/1.1 500 Error\r\nContent-Length: 4\r\n\r\npage", "server error: "},
      {"HTTP/1.1 503 Busy\r\nContent-Length: 4\r\n\r\npage", "server error: "},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\nhalf a page", "none: "},
      {"", "none: "},
  };
  for (const auto& [sent, answer] : cases) {
    reply = sent;
    EXPECT_EQ(fetch(fetcher, address()), answer) << sent;
  }

  // Taken before close(), after which serverPort() gives 0.
  const QString nobodyListens = address();
  server->close();
  for (const QString& wrong : {nobodyListens, QString(), QString("http://[")}) {
    EXPECT_EQ(fetch(fetcher, wrong), "none: ") << wrong.toStdString();
  }
}

// The system's authorities always count; the organisation's own only when given, and one that only signed
// another site's certificate vouches for nothing.
TEST_F(Fetching, OverTlsTrustsTheAuthoritiesItIsGivenBesideTheSystemsAndSaysWhenItTrustsNone) {
  const PrivateAuthority organisation;
  const PrivateAuthority stranger;
  encryptWith(organisation);
  reply = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\npage";
  Fetcher fetcher(30s);
  const struct {
    const char* what;
    QList<QSslCertificate> authorities;
    const char* answer;
  } cases[] = {
      {"the system's", {}, "untrusted: "},
      {"another organisation's", {stranger.certificate("ca")}, "untrusted: "},
      {"its own organisation's", {stranger.certificate("ca"), organisation.certificate("ca")}, "page: page"},
      {"the system's again", {}, "untrusted: "},
  };
  for (const auto& [what, authorities, answer] : cases) {
    // The new list must replace the old one, as the last case shows. The server leaves connections
    // open, so one made under the earlier trust must not carry this request either.
    fetcher.trustAlso(authorities);
    EXPECT_EQ(fetch(fetcher, address()), answer) << what;
  }
}

}  // namespace
}  // namespace tindrel
