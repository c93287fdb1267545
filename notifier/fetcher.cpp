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
  // The site counts as a use of the unit's session only a page asked for from one of its pages, and the
  // session would end while the window is hidden; the poll stands for the window's own page, and names it.
  QNetworkRequest request{QUrl(address)};
  request.setRawHeader("Referer", QUrl(address).toEncoded());
  request.setRawHeader("Accept", "text/html");
  QNetworkReply* reply = network_.get(request);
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
