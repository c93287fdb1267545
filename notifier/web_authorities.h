#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace tindrel {

// The certificate authorities that the user's own certificate store trusts to vouch for web sites. The
// window's browser engine trusts this store beside the system's, so an organisation's own CA goes there; the
// poll, whose network stack reads only the system's, must trust it too.
//
// The store is an NSS database. The browser engine runs NSS inside this process as well, and a second user
// of NSS in one process can change which database the engine takes for its own, so Tindrel reads the store
// in a process of its own: the program started again with one argument, which `runAsHelper` answers.

// Where the browser engine finds the user's store.
QString userCertificateStore();

// The authorities that the NSS database in `folder` trusts for web sites, as PEM; empty when there is no
// database there or it cannot be read. It starts and shuts down NSS, so it is for a process that has no other
// use for it.
QByteArray webAuthoritiesAsPem(const QString& folder);

// The exit status of the helper when `argc` and `argv` ask this program to be it, which writes the
// authorities of the store that they name to standard output; nothing when they ask for Tindrel.
std::optional<int> runAsHelper(int argc, char* argv[]);

// Starts `program` as the helper for `folder`, and calls `done` once, from the event loop, with what it
// wrote. A helper that cannot start, fails or takes longer than `timeLimit` gives no authorities, so that the
// poll goes on with the system's. Nothing is called once `owner` is gone.
void readWebAuthorities(QObject* owner, const QString& program, const QString& folder,
                        std::chrono::milliseconds timeLimit,
                        std::function<void(const QList<QSslCertificate>&)> done);

}  // namespace tindrel
