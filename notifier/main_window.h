#pragma once

#include <QString>
#include <QWebEngineProfile>
#include <QWidget>
#include <functional>

namespace tindrel {

// Tindrel's small window: fixed in size, centred at first, and filled by a browser that opens on `address`.
// When the user or the page wants it closed, it stays and calls `closeRequested`.
class MainWindow : public QWidget {
 public:
  MainWindow(QWebEngineProfile* profile, const QString& address, std::function<void()> closeRequested);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<void()> closeRequested_;
};

}  // namespace tindrel
