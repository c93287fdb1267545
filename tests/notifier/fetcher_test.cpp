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
        if (request.ends_with("\r\n\r\n")) client->write(reply);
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

  std::string fetch(Fetcher& fetcher, const QString& address) {
    request.clear();
    std::string body;
    QEventLoop loop;
    fetcher.fetch(address, [&](const QByteArray& answer) {
      body = answer.toStdString();
      loop.quit();
    });
    loop.exec();
    return body;
  }

  int argumentCount = 0;
  QCoreApplication application{argumentCount, nullptr};
  QTcpServer server;
  QByteArray reply;
  std::string request;
};

TEST_F(Fetching, CarriesTheBrowsersCookiesToTheirHostAndTakesNoneFromTheAnswer) {
  reply = "HTTP/1.1 200 OK\r\nSet-Cookie: session=signed-out; Path=/\r\nContent-Length: 4\r\n\r\npage";
  QNetworkCookie cookie("session", "signed-in");
  cookie.setDomain("127.0.0.1");
  cookie.setPath("/");
  Fetcher fetcher(30s);
  fetcher.addCookie(cookie);

  EXPECT_EQ(fetch(fetcher, address()), "page");
  EXPECT_EQ(fetch(fetcher, address()), "page");
  EXPECT_THAT(request, HasSubstr("session=signed-in"));

  listenOn("127.0.0.2");
  EXPECT_EQ(fetch(fetcher, address()), "page");
  EXPECT_THAT(request, Not(HasSubstr("session=")));

  listenOn("127.0.0.1");
  fetcher.removeCookie(cookie);
  EXPECT_EQ(fetch(fetcher, address()), "page");
  EXPECT_THAT(request, Not(HasSubstr("session=")));
}

TEST_F(Fetching, EndsEveryFailureWithAnEmptyAnswer) {
  Fetcher fetcher(300ms);
  for (const char* failure : {"HTTP/1.1 500 Error\r\nContent-Length: 4\r\n\r\npage",
                              "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\nhalf a page", ""}) {
    reply = failure;
    EXPECT_EQ(fetch(fetcher, address()), "") << failure;
  }

  const QString nobodyListens = address();
  server.close();
  for (const QString& wrong : {nobodyListens, QString(), QString("http://[")}) {
    EXPECT_EQ(fetch(fetcher, wrong), "") << wrong.toStdString();
  }
}

}  // namespace
}  // namespace tindrel
