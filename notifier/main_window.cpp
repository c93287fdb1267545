#include "notifier/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QWebEngineLoadingInfo>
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
    : QWidget(nullptr, kCloseBoxOnly),
      closeRequested_(std::move(closeRequested)),
      view_(new QWebEngineView(this)) {
  setFixedSize(kClientSize);
  move(screen()->availableGeometry().center() - rect().center());

  view_->setPage(new SitePage(profile, view_));
  view_->resize(kBrowserSize);
  // A load that is stopped, by the next one for instance, has failed at nothing.
  connect(view_->page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& loading) {
    if (loading.status() == QWebEngineLoadingInfo::LoadStartedStatus) page_ = WindowPage::Live;
    if (loading.status() == QWebEngineLoadingInfo::LoadFailedStatus) page_ = WindowPage::FailedToLoad;
  });
  // A page that closes its window counts it as closed, and so leads it nowhere else.
  connect(view_->page(), &QWebEnginePage::windowCloseRequested, this, [this] {
    page_ = WindowPage::Closed;
    closeRequested_();
  });
  load(address);
  view_->setFocus();
}

void MainWindow::load(const QString& address) { view_->load(QUrl(address)); }

void MainWindow::closeEvent(QCloseEvent* event) {
  // Refusing a close that comes from the end of the desktop session would cancel the user's log-off.
  if (!event->spontaneous() || qApp->isSavingSession()) return;
  event->ignore();
  closeRequested_();
}

}  // namespace tindrel
