#include "notifier/qt_desktop.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>
#include <QWebEngineCookieStore>
#include <utility>

#include "notifier/message_box.h"
#include "notifier/operator_texts.h"
#include "notifier/web_authorities.h"

namespace tindrel {
namespace {

constexpr std::chrono::seconds kFetchTimeLimit{30};
constexpr std::chrono::seconds kStoreTimeLimit{20};
constexpr std::chrono::seconds kIconMessageTime{30};

QString instanceLockPath() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath("TNDRL.lock");
}

// Qt's own buttons, menus and dialogs should speak the site's language, whatever the desktop's is.
void translateQtIntoChinese() {
  for (const char* catalogue : {"qtbase_zh_CN", "qtwebengine_zh_CN"}) {
    auto* translator = new QTranslator(qApp);
    if (translator->load(catalogue, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QApplication::installTranslator(translator);
    }
  }
}

}  // namespace

QtDesktop::QtDesktop()
    : notifier_(*this, {kOperatorName, kOperatorWebAddress, kOperatorContactLine}),
      instanceLock_(instanceLockPath()),
      fetcher_(kFetchTimeLimit) {
  QApplication::setApplicationName("Tindrel");
  QApplication::setApplicationVersion("1.00");
  QApplication::setWindowIcon(QIcon(":/tindrel.png"));
  QApplication::setQuitOnLastWindowClosed(false);
  translateQtIntoChinese();

  iconMenu_.setTitle("主菜单");
  iconMenu_.addAction("退出[Tindrel]", [this] { notifier_.exitChosen(); });
  icon_.setIcon(QApplication::windowIcon());
  icon_.setToolTip(QApplication::applicationName());
  icon_.setContextMenu(&iconMenu_);
  QObject::connect(&icon_, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) notifier_.iconClicked();
  });
  QObject::connect(&timer_, &QTimer::timeout, [this] { notifier_.tick(); });
}

int QtDesktop::run() {
  notifier_.start();
  return QApplication::exec();
}

bool QtDesktop::claimSingleInstance() {
  // QLockFile takes over the lock of a process that has died. A lock that cannot be written at all, on a full
  // disk for one, is no sign of another instance and no reason to do without reminders.
  return instanceLock_.tryLock() || instanceLock_.error() != QLockFile::LockFailedError;
}

QString QtDesktop::programFolder() const { return QApplication::applicationDirPath(); }

void QtDesktop::createWindow(const QString& caption, const QString& address) {
  profile_ = std::make_unique<BrowserProfile>();
  QObject::connect(profile_->cookieStore(), &QWebEngineCookieStore::cookieAdded,
                   [this](const QNetworkCookie& cookie) { fetcher_.addCookie(cookie); });
  QObject::connect(profile_->cookieStore(), &QWebEngineCookieStore::cookieRemoved,
                   [this](const QNetworkCookie& cookie) { fetcher_.removeCookie(cookie); });

  window_ = std::make_unique<MainWindow>(profile_.get(), address, [this] { notifier_.closeRequested(); });
  window_->setWindowTitle(caption);
}

void QtDesktop::showWindow() {
  window_->showNormal();
  window_->raise();
  window_->activateWindow();
}

void QtDesktop::hideWindow() { window_->hide(); }

bool QtDesktop::windowIsHidden() const { return window_->isHidden(); }

bool QtDesktop::windowIsMinimised() const { return window_->isMinimized(); }

WindowPage QtDesktop::windowPage() const { return window_->page(); }

void QtDesktop::loadIntoWindow(const QString& address) { window_->load(address); }

bool QtDesktop::hasNotificationArea() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtDesktop::addIcon() { icon_.show(); }

void QtDesktop::removeIcon() { icon_.hide(); }

void QtDesktop::showBox(const Box& box, std::function<void()> closed) {
  QObject::connect(openMessageBox(box), &QDialog::finished, &timer_, std::move(closed));
}

void QtDesktop::startTimer(std::chrono::milliseconds interval) { timer_.start(interval); }

void QtDesktop::fetch(const QString& address, std::function<void(const Answer&)> answered) {
  if (QUrl(address).scheme().compare("https", Qt::CaseInsensitive) != 0) {
    fetcher_.fetch(address, std::move(answered));
    return;
  }
  // Read before every poll, since the window's engine sees an authority as soon as it is in the store.
  readWebAuthorities(
      &timer_, QApplication::applicationFilePath(), userCertificateStore(), kStoreTimeLimit,
      [this, address, answered = std::move(answered)](const QList<QSslCertificate>& authorities) {
        fetcher_.trustAlso(authorities);
        fetcher_.fetch(address, answered);
      });
}

void QtDesktop::setIconTip(const QString& text) { icon_.setToolTip(text); }

void QtDesktop::showIconMessage(const Box& message) {
  icon_.showMessage(message.title, message.text, QSystemTrayIcon::Warning,
                    static_cast<int>(std::chrono::milliseconds(kIconMessageTime).count()));
}

// Not QApplication::quit(), which first asks every window for its consent.
void QtDesktop::quit() { QApplication::exit(); }

}  // namespace tindrel
