#include "notifier/document_window.h"

#include <QApplication>
#include <QPrintDialog>
#include <QScreen>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>

#include "notifier/browser.h"
#include "notifier/message_box.h"

namespace tindrel {
namespace {

// Room for the site's 1002-pixel pages and a scroll bar.
constexpr QSize kPreferredSize{1040, 720};

}  // namespace

DocumentWindow::DocumentWindow(QWebEngineProfile* profile) {
  setPage(new SitePage(profile, this));
  resize(kPreferredSize.boundedTo(screen()->availableSize()));

  connect(this, &QWebEngineView::titleChanged, this, &QWidget::setWindowTitle);
  connect(page(), &QWebEnginePage::windowCloseRequested, this, &QWidget::close);

  // A link to an attachment asks for a new window too, but turns into a download and leaves it empty. The
  // window goes out of sight at once, but deleting it before the download is under way would cancel that.
  connect(page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& load) {
    if (load.status() == QWebEngineLoadingInfo::LoadStoppedStatus && history()->count() == 0) hide();
  });
  connect(profile, &QWebEngineProfile::downloadRequested, this, [this] {
    if (isHidden()) close();
  });

  connect(this, &QWebEngineView::printRequested, this, &DocumentWindow::askToPrint);
  connect(this, &QWebEngineView::printFinished, this, [this](bool printed) {
    if (!printed) openMessageBox({.title = QApplication::applicationName(), .text = "打印失败，请重试！"});
    endPrinting();
  });
}

void DocumentWindow::closeEvent(QCloseEvent*) {
  // A print job works on the page and the printer in the background; both must stay until it is done.
  if (!printer_) deleteLater();
}

void DocumentWindow::askToPrint() {
  if (printer_) return;
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer_->setResolution(300);  // The engine prints each sheet as one picture, huge at a printer's own 1200.

  auto* dialog = new QPrintDialog(printer_.get(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this] { print(printer_.get()); });
  connect(dialog, &QDialog::rejected, this, &DocumentWindow::endPrinting);
  dialog->open();
}

void DocumentWindow::endPrinting() {
  printer_.reset();
  if (isHidden()) deleteLater();
}

}  // namespace tindrel
