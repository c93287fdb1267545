#pragma once

#include <QPrinter>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <memory>

namespace tindrel {

// A full-size browser window in which a unit reads, prints and signs for a document. The user's own browser
// would not do: it lacks Tindrel's sign-in, and would be refused a classified document.
// Create it with `new`; it deletes itself after it is closed.
class DocumentWindow : public QWebEngineView {
 public:
  explicit DocumentWindow(QWebEngineProfile* profile);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void askToPrint();
  void endPrinting();

  std::unique_ptr<QPrinter> printer_;  // Set from the print dialog's opening to the end of the job.
};

}  // namespace tindrel
