#pragma once

#include <QMessageBox>

#include "notifier/desktop.h"

namespace tindrel {

// Shows `box` and returns at once; the dialog deletes itself when it is closed. With a `window` it blocks
// that window only, and without one the whole program.
QMessageBox* openMessageBox(const Box& box, QWidget* window = nullptr);

}  // namespace tindrel
