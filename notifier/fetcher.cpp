#include "notifier/fetcher.h"

#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QTimer>
#include <utility>

namespace tindrel {
namespace {

// Takes no cookie from an answer. A fetch that set out just before the user signed in would otherwise come
// back with a new, signed-out session and put it in the place of the browser's.
class BorrowedCookies : public QNetworkCookieJar {
 public:
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

}  // namespace

Fetcher::Fetcher(std::chrono::milliseconds timeLimit) : timeLimit_(timeLimit) {
  network_.setCookieJar(new BorrowedCookies);
  network_.setAutoDeleteReplies(true);
}

void Fetcher::addCookie(const QNetworkCookie& cookie) { network_.cookieJar()->insertCookie(cookie); }

void Fetcher::removeCookie(const QNetworkCookie& cookie) { network_.cookieJar()->deleteCookie(cookie); }

void Fetcher::fetch(const QString& address, std::function<void(const Answer&)> answered) {
  QNetworkReply* reply = network_.get(QNetworkRequest(QUrl(address)));
  auto* deadline = new QTimer(reply);
  deadline->callOnTimeout(reply, &QNetworkReply::abort);
  deadline->start(timeLimit_);
  QObject::connect(reply, &QNetworkReply::finished, &network_, [reply, answered = std::move(answered)] {
    if (reply->error() == QNetworkReply::NoError) {
      const bool sentOn = reply->url() != reply->request().url();
      answered({.kind = sentOn ? Answer::OtherPage : Answer::Page, .page = reply->readAll()});
      return;
    }
    // From 500 on, it is the server that fails, and says nothing about the unit.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answered({.kind = status >= 400 && status < 500 ? Answer::Refusal : Answer::None});
  });
}

}  // namespace tindrel
