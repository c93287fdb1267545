#pragma once

#include <QString>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>
#include <functional>

#include "notifier/desktop.h"

namespace tindrel {

// Tindrel's small window: fixed in size, centred at first, and filled by a browser that opens on `address`.
// When the user or the page wants it closed, it stays and calls `closeRequested`.
class MainWindow : public QWidget {
 public:
  MainWindow(QWebEngineProfile* profile, const QString& address, std::function<void()> closeRequested);

  void load(const QString& address);
  WindowPage page() const { return page_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<void()> closeRequested_;
  QWebEngineView* view_;
  WindowPage page_ = WindowPage::Live;
};

}  // namespace tindrel
