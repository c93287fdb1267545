#include "notifier/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QWebEngineView>
#include <utility>

#include "notifier/browser.h"

namespace tindrel {
namespace {

constexpr QSize kClientSize{273, 227};
// Larger than the window, so that the browser's scroll bars lie outside it and take no room from the page.
constexpr QSize kBrowserSize{305, 321};

constexpr Qt::WindowFlags kCloseBoxOnly = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

}  // namespace

MainWindow::MainWindow(QWebEngineProfile* profile, const QString& address,
                       std::function<void()> closeRequested)
    : QWidget(nullptr, kCloseBoxOnly), closeRequested_(std::move(closeRequested)) {
  setFixedSize(kClientSize);
  move(screen()->availableGeometry().center() - rect().center());

  auto* view = new QWebEngineView(this);
  view->setPage(new SitePage(profile, view));
  view->resize(kBrowserSize);
  connect(view->page(), &QWebEnginePage::windowCloseRequested, this, closeRequested_);
  view->load(QUrl(address));
  view->setFocus();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Refusing a close that comes from the end of the desktop session would cancel the user's log-off.
  if (!event->spontaneous() || qApp->isSavingSession()) return;
  event->ignore();
  closeRequested_();
}

}  // namespace tindrel
