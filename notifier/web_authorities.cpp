#include "notifier/web_authorities.h"

#include <cert.h>
#include <certdb.h>
#include <nss.h>
#include <pk11pub.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <utility>

namespace tindrel {
namespace {

constexpr const char* kHelperArgument = "--web-authorities";

}  // namespace

QString userCertificateStore() { return QDir::home().filePath(".pki/nssdb"); }

QByteArray webAuthoritiesAsPem(const QString& folder) {
  if (!QFile::exists(folder)) return {};  // NSS would make a database there, even when asked only to read
  // Read only, and without the modules that the database lists: what the store itself holds.
  const QByteArray database = "sql:" + QFile::encodeName(folder);
  NSSInitContext* context = NSS_InitContext(database.constData(), "", "", "", nullptr,
                                            NSS_INIT_READONLY | NSS_INIT_NOMODDB | NSS_INIT_NOROOTINIT);
  if (context == nullptr) return {};

  QByteArray pem;
  if (CERTCertList* certificates = PK11_ListCerts(PK11CertListAll, nullptr)) {
    for (CERTCertListNode* node = CERT_LIST_HEAD(certificates); !CERT_LIST_END(node, certificates);
         node = CERT_LIST_NEXT(node)) {
      // Trusted as an authority for web sites: what `certutil -t C,,` and a browser's "trust this CA to
      // identify websites" set. A certificate that is only stored, or trusted for mail alone, vouches for no
      // site.
      CERTCertTrust trust{};
      if (CERT_GetCertTrust(node->cert, &trust) != SECSuccess || (trust.sslFlags & CERTDB_TRUSTED_CA) == 0) {
        continue;
      }
      const QByteArray der(reinterpret_cast<const char*>(node->cert->derCert.data),
                           static_cast<qsizetype>(node->cert->derCert.len));
      pem += QSslCertificate(der, QSsl::Der).toPem();
    }
    CERT_DestroyCertList(certificates);
  }
  NSS_ShutdownContext(context);
  return pem;
}

std::optional<int> runAsHelper(int argc, char* argv[]) {
  if (argc != 3 || qstrcmp(argv[1], kHelperArgument) != 0) return std::nullopt;
  const QCoreApplication application(argc, argv);  // for Qt's TLS backend, which writes the PEM
  const QByteArray pem = webAuthoritiesAsPem(QFile::decodeName(argv[2]));
  const bool written =
      std::fwrite(pem.constData(), 1, pem.size(), stdout) == static_cast<std::size_t>(pem.size());
  return std::fflush(stdout) == 0 && written ? 0 : 1;
}

void readWebAuthorities(QObject* owner, const QString& program, const QString& folder,
                        std::chrono::milliseconds timeLimit,
                        std::function<void(const QList<QSslCertificate>&)> done) {
  auto* helper = new QProcess(owner);
  helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  auto* deadline = new QTimer(helper);
  deadline->setSingleShot(true);
  deadline->callOnTimeout(helper, &QProcess::kill);

  // A helper that never starts reports only the error; one that is killed or crashes reports both.
  auto answer = std::make_shared<std::function<void(const QList<QSslCertificate>&)>>(std::move(done));
  const auto finish = [helper, answer](const QList<QSslCertificate>& authorities) {
    if (!*answer) return;
    std::exchange(*answer, nullptr)(authorities);
    helper->deleteLater();
  };
  QObject::connect(helper, &QProcess::finished, helper,
                   [helper, finish](int status, QProcess::ExitStatus how) {
                     const bool whole = how == QProcess::NormalExit && status == 0;
                     finish(whole ? QSslCertificate::fromData(helper->readAllStandardOutput(), QSsl::Pem)
                                  : QList<QSslCertificate>{});
                   });
  // Queued, since a program that cannot be started may be reported before `start` returns.
  QObject::connect(
      helper, &QProcess::errorOccurred, helper,
      [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finish({});
      },
      Qt::QueuedConnection);
  deadline->start(timeLimit);
  helper->start(program, {kHelperArgument, folder});
}

}  // namespace tindrel
