#include "notifier/fetcher.h"

#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>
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

void Fetcher::trustAlso(QList<QSslCertificate> authorities) {
  if (authorities == moreAuthorities_) return;
  moreAuthorities_ = std::move(authorities);
  // A connection to a host, once made, keeps the TLS settings with which it was made for later fetches.
  network_.clearConnectionCache();
}

void Fetcher::fetch(const QString& address, std::function<void(const Answer&)> answered) {
  // The site counts as a use of the unit's session only a page asked for from one of its pages, and the
  // session would end while the window is hidden; the poll stands for the window's own page, and names it.
  QNetworkRequest request{QUrl(address)};
  request.setRawHeader("Referer", QUrl(address).toEncoded());
  request.setRawHeader("Accept", "text/html");
  if (!moreAuthorities_.isEmpty()) {
    // Named in full: a configuration given authorities of its own no longer loads the system's by itself.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + moreAuthorities_);
    request.setSslConfiguration(tls);
  }
  QNetworkReply* reply = network_.get(request);
  auto* deadline = new QTimer(reply);
  deadline->callOnTimeout(reply, &QNetworkReply::abort);
  deadline->start(timeLimit_);
  // The failed handshake itself does not say that it was the certificate that failed it.
  auto untrusted = std::make_shared<bool>(false);
  QObject::connect(reply, &QNetworkReply::sslErrors, &network_, [untrusted] { *untrusted = true; });
  QObject::connect(
      reply, &QNetworkReply::finished, &network_, [reply, untrusted, answered = std::move(answered)] {
        if (reply->error() == QNetworkReply::NoError) {
          const bool sentOn = reply->url() != reply->request().url();
          answered({.kind = sentOn ? Answer::OtherPage : Answer::Page, .page = reply->readAll()});
          return;
        }
        // From 500 on, it is the server that fails, and says nothing about the unit.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 400 && status < 500) {
          answered({.kind = Answer::Refusal});
        } else if (status >= 500) {
          answered({.kind = Answer::ServerError});
        } else {
          answered({.kind = *untrusted ? Answer::Untrusted : Answer::None});
        }
      });
}

}  // namespace tindrel
