#pragma once

#include <QLockFile>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

#include "notifier/browser.h"
#include "notifier/desktop.h"
#include "notifier/fetcher.h"
#include "notifier/main_window.h"
#include "notifier/notifier.h"

namespace tindrel {

// The real desktop, by way of Qt, with the notifier that lives on it. It needs a QApplication that outlives
// it.
class QtDesktop : public Desktop {
 public:
  QtDesktop();

  // Starts the notifier and returns the program's exit status when it has ended.
  int run();

  bool claimSingleInstance() override;
  QString programFolder() const override;
  void createWindow(const QString& caption, const QString& address) override;
  void showWindow() override;
  void hideWindow() override;
  bool windowIsHidden() const override;
  bool windowIsMinimised() const override;
  WindowPage windowPage() const override;
  void loadIntoWindow(const QString& address) override;
  bool hasNotificationArea() const override;
  void addIcon() override;
  void removeIcon() override;
  void showBox(const Box& box, std::function<void()> closed) override;
  void startTimer(std::chrono::milliseconds interval) override;
  void fetch(const QString& address, std::function<void(const Answer&)> answered) override;
  void setIconTip(const QString& text) override;
  void showIconMessage(const Box& message) override;
  void quit() override;

 private:
  Notifier notifier_;
  QLockFile instanceLock_;
  Fetcher fetcher_;
  QTimer timer_;
  QMenu iconMenu_;
  QSystemTrayIcon icon_;
  // Made on demand, so that a refused second copy starts no browser engine.
  std::unique_ptr<BrowserProfile> profile_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace tindrel
