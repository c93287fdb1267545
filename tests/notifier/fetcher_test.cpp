#include "notifier/fetcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <string>

namespace tindrel {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

// A server on loopback that sends whatever `reply` holds and leaves the connection open.
struct Fetching : testing::Test {
  Fetching() {
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    listenOn("127.0.0.1");
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      QTcpSocket* client = server.nextPendingConnection();
      QObject::connect(client, &QTcpSocket::readyRead, [this, client] {
        request += client->readAll().toStdString();
        const bool forStatus = request.rfind("GET /status") == request.rfind("GET ");
        if (request.ends_with("\r\n\r\n")) client->write(forStatus ? reply : elsewhere);
      });
    });
  }

  void listenOn(const QString& host) {
    server.close();
    EXPECT_TRUE(server.listen(QHostAddress(host)));
  }

  QString address() const {
    return QString("http://%1:%2/status").arg(server.serverAddress().toString()).arg(server.serverPort());
  }

  // The kind of the answer and its page.
  std::string fetch(Fetcher& fetcher, const QString& address) {
    request.clear();
    std::string body;
    QEventLoop loop;
    fetcher.fetch(address, [&](const Answer& answer) {
      constexpr const char* kKinds[] = {"none", "page", "other page", "refusal"};
      body = kKinds[answer.kind] + (": " + answer.page.toStdString());
      loop.quit();
    });
    loop.exec();
    return body;
  }

  int argumentCount = 0;
  QCoreApplication application{argumentCount, nullptr};
  QTcpServer server;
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
  EXPECT_EQ(fetch(fetcher, address()), "page: page");
  EXPECT_THAT(request, HasSubstr("session=signed-in"));

  listenOn("127.0.0.2");
  EXPECT_EQ(fetch(fetcher, address()), "page: page");
  EXPECT_THAT(request, Not(HasSubstr("session=")));

  listenOn("127.0.0.1");
  fetcher.removeCookie(cookie);
  EXPECT_EQ(fetch(fetcher, address()), "page: page");
  EXPECT_THAT(request, Not(HasSubstr("session=")));
}

TEST_F(Fetching, TellsThePageFromAnotherAndARefusalOfTheSiteFromAFailure) {
  Fetcher fetcher(300ms);
  const struct {
    const char* reply;
    const char* answer;
  } cases[] = {
      {"HTTP/1.1 302 Found\r\nLocation: /signin\r\nContent-Length: 0\r\n\r\n", "other page: sign in"},
      {"HTTP/1.1 421 Misdirected Request\r\nContent-Length: 4\r\n\r\npage", "refusal: "},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\npage", "refusal: "},
      {"HTTP/1.1 500 Error\r\nContent-Length: 4\r\n\r\npage", "none: "},
      {"HTTP/1.1 503 Busy\r\nContent-Length: 4\r\n\r\npage", "none: "},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\nhalf a page", "none: "},
      {"", "none: "},
  };
  for (const auto& [sent, answer] : cases) {
    reply = sent;
    EXPECT_EQ(fetch(fetcher, address()), answer) << sent;
  }

  const QString nobodyListens = address();
  server.close();
  for (const QString& wrong : {nobodyListens, QString(), QString("http://[")}) {
    EXPECT_EQ(fetch(fetcher, wrong), "none: ") << wrong.toStdString();
  }
}

}  // namespace
}  // namespace tindrel
