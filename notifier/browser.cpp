#include "notifier/browser.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "notifier/document_window.h"
#include "notifier/message_box.h"

namespace tindrel {
namespace {

constexpr auto kCloseMessage = "tindrel:close";

// The engine ignores a script's close once the window has a history, as it has after every sign-in, and where
// it obeys, it ends the page for good. So the pages get a `close` that only tells us, by way of the console.
// The window counts as closed then, so that a page does not go on to lead the hidden window elsewhere.
QWebEngineScript closeReporter() {
  QWebEngineScript script;
  script.setSourceCode(QString("window.close = () => {"
                               "  Object.defineProperty(window, 'closed', {value: true, configurable: true});"
                               "  console.info('%1');"
                               "};")
                           .arg(kCloseMessage));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  return script;
}

void saveAs(QWebEngineDownloadRequest* download) {
  const QString proposal = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
  const QString path = QFileDialog::getSaveFileName(nullptr, "另存为", proposal);
  if (path.isEmpty()) return;

  const QFileInfo target(path);
  download->setDownloadDirectory(target.absolutePath());
  download->setDownloadFileName(target.fileName());
  QObject::connect(download, &QWebEngineDownloadRequest::stateChanged, download, [path](auto state) {
    if (state == QWebEngineDownloadRequest::DownloadInterrupted) {
      openMessageBox({.title = QApplication::applicationName(), .text = "文件未能保存，请重试：\n" + path});
    }
  });
  download->accept();
}

}  // namespace

BrowserProfile::BrowserProfile() {
  scripts()->insert(closeReporter());
  // The status page chimes when it reloads itself, with nobody at the keyboard.
  settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  // Browsers leave backgrounds off the paper; with them every sheet would come out in the site's blue.
  settings()->setAttribute(QWebEngineSettings::PrintElementBackgrounds, false);
  connect(this, &QWebEngineProfile::downloadRequested, this, saveAs);
}

BrowserProfile::~BrowserProfile() {
  QList<DocumentWindow*> open;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = dynamic_cast<DocumentWindow*>(widget)) open.append(window);
  }
  qDeleteAll(open);
}

SitePage::SitePage(QWebEngineProfile* profile, QWebEngineView* view) : QWebEnginePage(profile, view) {}

QWebEnginePage* SitePage::createWindow(WebWindowType) {
  auto* window = new DocumentWindow(profile());
  window->show();
  return window->page();
}

void SitePage::javaScriptAlert(const QUrl&, const QString& message) {
  QWidget* window = QWebEngineView::forPage(this)->window();
  // The script goes on when this function returns, so here we do wait.
  openMessageBox({.title = "网页提示", .text = message}, window)->exec();
}

void SitePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                        const QString&) {
  if (message == kCloseMessage) emit windowCloseRequested();
}

}  // namespace tindrel
