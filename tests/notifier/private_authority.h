#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>

namespace tindrel {

// An organisation's own certificate authority, and a certificate from it for a site at 127.0.0.1, made
// afresh in a temporary folder by the script that the desktop test uses too.
class PrivateAuthority : public QTemporaryDir {
 public:
  PrivateAuthority() { EXPECT_EQ(QProcess::execute(TINDREL_TEST_FOLDER "/make_private_ca.sh", {path()}), 0); }

  QSslCertificate certificate(const QString& name) const {
    return QSslCertificate::fromPath(filePath(name + ".pem")).value(0);
  }
  QSslKey siteKey() const {
    QFile file(filePath("site.key"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QSslKey(&file, QSsl::Ec);
  }
};

}  // namespace tindrel
