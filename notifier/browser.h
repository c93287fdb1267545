#pragma once

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace tindrel {

// What all of Tindrel's windows share: the cookies, and so the sign-in, and the saving of attachments.
// Nothing is kept on disk, so no classified document stays behind in a cache. It must outlive its pages.
class BrowserProfile : public QWebEngineProfile {
 public:
  BrowserProfile();
  // Closes the document windows that are still open.
  ~BrowserProfile() override;
};

// A page of the site in one of Tindrel's windows. It shows the page's alerts, opens a `DocumentWindow` for a
// link that asks for a new window, and emits `windowCloseRequested` for every `window.close()`.
class SitePage : public QWebEnginePage {
 public:
  // `view` shows the page and owns it.
  SitePage(QWebEngineProfile* profile, QWebEngineView* view);

 protected:
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptAlert(const QUrl& origin, const QString& message) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
};

}  // namespace tindrel
