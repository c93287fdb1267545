// TNDRL: Tindrel, which tells a unit on its desktop that documents wait for its signature.

#include <QApplication>

#include "notifier/qt_desktop.h"
#include "notifier/web_authorities.h"

int main(int argc, char* argv[]) {
  if (const auto status = tindrel::runAsHelper(argc, argv)) return *status;
  const QApplication application(argc, argv);
  return tindrel::QtDesktop().run();
}
