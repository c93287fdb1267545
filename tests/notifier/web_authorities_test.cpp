#include "notifier/web_authorities.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "tests/notifier/private_authority.h"

namespace tindrel {
namespace {

// A user's store, as a desktop's browser keeps it, made with NSS's own tool.
class UserStore : public QTemporaryDir {
 public:
  UserStore() { certutil({"-N", "--empty-password"}); }

  void add(const PrivateAuthority& authority, const QString& name, const QString& trust) {
    certutil({"-A", "-n", name, "-t", trust, "-i", authority.filePath("ca.pem")});
  }

  QString database() const { return "sql:" + path(); }

 private:
  void certutil(QStringList arguments) const {
    arguments << "-d" << database();
    EXPECT_EQ(QProcess::execute("certutil", arguments), 0) << arguments.join(' ').toStdString();
  }
};

// Each case adds an authority of its own to the same store, as a store gathers them over the years.
TEST(WebAuthorities, AreTheCertificatesThatTheUsersStoreTrustsToIdentifySites) {
  UserStore store;
  // What a browser sets for "trust this CA to identify websites", and for the other uses it offers.
  const struct {
    const char* trust;
    bool listed;
  } cases[] = {{"C,,", true},  {",,", false},  {",C,", false},
               {"P,,", false}, {"T,,", false}, {"CT,C,C", true}};
  for (const auto& [trust, listed] : cases) {
    const PrivateAuthority authority;
    store.add(authority, trust, trust);
    const auto authorities = QSslCertificate::fromData(webAuthoritiesAsPem(store.path()), QSsl::Pem);
    EXPECT_EQ(authorities.contains(authority.certificate("ca")), listed) << trust;
  }
  EXPECT_EQ(QSslCertificate::fromData(webAuthoritiesAsPem(store.path()), QSsl::Pem).size(), 2);
}

TEST(WebAuthorities, AreNoneWhereThereIsNoStoreAndMakeNone) {
  const QTemporaryDir home;
  const QString folder = home.filePath(".pki/nssdb");
  EXPECT_TRUE(webAuthoritiesAsPem(folder).isEmpty());
  EXPECT_FALSE(QFile::exists(folder));
}

}  // namespace
}  // namespace tindrel
