#pragma once

#include <QString>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>
#include <functional>

namespace tindrel {

// Tindrel's small window: fixed in size, centred at first, and filled by a browser that opens on `address`.
// When the user or the page wants it closed, it stays and calls `closeRequested`.
class MainWindow : public QWidget {
 public:
  MainWindow(QWebEngineProfile* profile, const QString& address, std::function<void()> closeRequested);

  void load(const QString& address);
  // True when the page has failed to load, or has asked to close the window, since the browser last set out
  // for a page.
  bool pageIsDeadEnd() const { return pageIsDeadEnd_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<void()> closeRequested_;
  QWebEngineView* view_;
  bool pageIsDeadEnd_ = false;
};

}  // namespace tindrel
