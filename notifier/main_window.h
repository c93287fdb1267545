#pragma once

#include <QString>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>
#include <functional>

#include "notifier/desktop.h"

namespace tindrel {

// Tindrel's small window: fixed in size, centred at first, and filled by a browser that opens on `address`.
// When the user or the page wants it closed, it stays and calls `closeRequested`.
// It keeps its page's own refresh on time: the browser engine may delay the timers of a hidden page by many
// seconds, so when the page has not refreshed itself about a second after it should have, the window does it.
class MainWindow : public QWidget {
 public:
  MainWindow(QWebEngineProfile* profile, const QString& address, std::function<void()> closeRequested);

  void load(const QString& address);
  WindowPage page() const { return page_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Reads the refresh of the page that has just loaded, and stands ready to do it.
  void watchRefresh();

  std::function<void()> closeRequested_;
  QWebEngineView* view_;
  WindowPage page_ = WindowPage::Live;
  // Counts the loads begun, so that a refresh read from a page never outlives the page.
  unsigned loads_ = 0;
  QTimer refresh_;
  QUrl refreshAddress_;
};

}  // namespace tindrel
