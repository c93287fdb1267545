// TNDRL: Tindrel, which tells a unit on its desktop that documents wait for its signature.

#include <QApplication>

#include "notifier/qt_desktop.h"

int main(int argc, char* argv[]) {
  const QApplication application(argc, argv);
  return tindrel::QtDesktop().run();
}
