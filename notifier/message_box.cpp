#include "notifier/message_box.h"

namespace tindrel {

QMessageBox* openMessageBox(const Box& box, QWidget* window) {
  auto* dialog = new QMessageBox(QMessageBox::NoIcon, box.title, box.text, QMessageBox::Ok, window);
  dialog->setTextFormat(Qt::PlainText);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(window != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  dialog->show();
  return dialog;
}

}  // namespace tindrel
