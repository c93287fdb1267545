#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QSslCertificate>
#include <QString>
#include <chrono>
#include <functional>

#include "notifier/desktop.h"

namespace tindrel {

// Fetches pages in the background on behalf of a browser, whose cookies it is told about.
// Destroying it drops the fetches under way without calling back.
class Fetcher {
 public:
  // `timeLimit` bounds a whole fetch, so it also ends an answer that trickles in for ever.
  explicit Fetcher(std::chrono::milliseconds timeLimit);

  void addCookie(const QNetworkCookie& cookie);
  void removeCookie(const QNetworkCookie& cookie);
  // Trusts these authorities too, beside the system's, from the next fetch on.
  void trustAlso(QList<QSslCertificate> authorities);

  // Calls `answered` once, from the event loop.
  void fetch(const QString& address, std::function<void(const Answer&)> answered);

 private:
  std::chrono::milliseconds timeLimit_;
  QList<QSslCertificate> moreAuthorities_;
  QNetworkAccessManager network_;
};

}  // namespace tindrel
