#include "notifier/message_box.h"

#include <QGridLayout>

namespace tindrel {
namespace {

// A box is as wide as its text, and the title bar would cut the operator's web address short.
void makeRoomForTitle(QMessageBox& dialog) {
  constexpr int kTitleBarFurniture = 140;  // The icon, the buttons and a bolder font.
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    const int width = dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + kTitleBarFurniture;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum), grid->rowCount(), 0, 1, -1);
  }
}

}  // namespace

QMessageBox* openMessageBox(const Box& box, QWidget* window) {
  auto* dialog = new QMessageBox(QMessageBox::NoIcon, box.title, box.text, QMessageBox::Ok, window);
  dialog->setTextFormat(Qt::PlainText);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(window != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  makeRoomForTitle(*dialog);
  dialog->show();
  return dialog;
}

}  // namespace tindrel
