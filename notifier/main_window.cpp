#include "notifier/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <utility>

#include "notifier/browser.h"
#include "notifier/page_refresh.h"

namespace tindrel {
namespace {

constexpr QSize kClientSize{273, 227};
// Larger than the window, so that the browser's scroll bars lie outside it and take no room from the page.
constexpr QSize kBrowserSize{305, 321};

constexpr Qt::WindowFlags kCloseBoxOnly = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The contents of the page's refresh instructions, in the order of the page. It runs apart from the page's
// own scripts, which therefore cannot change what it finds.
constexpr auto kRefreshContents = R"(
[...document.querySelectorAll('meta[http-equiv]')]
  .filter(meta => meta.httpEquiv.trim().toLowerCase() == 'refresh')
  .map(meta => meta.content)
)";

// How long after its page the window refreshes. The page comes first, when its timers keep time.
constexpr std::chrono::seconds kRefreshGrace{1};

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
    if (loading.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
      page_ = WindowPage::Live;
      ++loads_;
      refresh_.stop();
    }
    if (loading.status() == QWebEngineLoadingInfo::LoadFailedStatus) page_ = WindowPage::FailedToLoad;
    if (loading.status() == QWebEngineLoadingInfo::LoadSucceededStatus) watchRefresh();
  });
  // A page that closes its window counts it as closed, and so leads it nowhere else.
  connect(view_->page(), &QWebEnginePage::windowCloseRequested, this, [this] {
    page_ = WindowPage::Closed;
    closeRequested_();
  });
  // A timer of the window's own, which the engine does not hold back. Loading the address, rather than
  // reloading, never sends a form again.
  refresh_.setSingleShot(true);
  refresh_.setTimerType(Qt::PreciseTimer);
  connect(&refresh_, &QTimer::timeout, this, [this] { view_->load(refreshAddress_); });
  load(address);
  view_->setFocus();
}

void MainWindow::load(const QString& address) { view_->load(QUrl(address)); }

void MainWindow::watchRefresh() {
  const unsigned load = loads_;
  const QUrl page = view_->url();
  view_->page()->runJavaScript(kRefreshContents, QWebEngineScript::ApplicationWorld,
                               [this, load, page](const QVariant& contents) {
                                 if (load != loads_) return;
                                 // As browsers do, the first instruction that they can follow counts.
                                 for (const QVariant& content : contents.toList()) {
                                   if (const auto refresh = pageRefresh(content.toString(), page)) {
                                     refreshAddress_ = refresh->address;
                                     refresh_.start(refresh->delay + kRefreshGrace);
                                     return;
                                   }
                                 }
                               });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Refusing a close that comes from the end of the desktop session would cancel the user's log-off.
  if (!event->spontaneous() || qApp->isSavingSession()) return;
  event->ignore();
  closeRequested_();
}

}  // namespace tindrel
