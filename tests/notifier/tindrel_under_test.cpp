// Tindrel as it ships, but with a timer that runs a hundred times as fast, and with a way for the test to
// read what is on the screen. Each line on standard input is a question; each gets one line, a JSON array of
// one value.
//
//   (empty line)          the texts of the open message boxes and menus
//   icon                  the texts of the message shown beside the icon
//   TITLE <tab> SCRIPT    the value of SCRIPT in the page of the window whose title begins with TITLE, or
//   null
//   <tab> PATH            true once a picture of the whole screen is saved to PATH

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QWebEngineView>
#include <iostream>
#include <string>

#include "notifier/qt_desktop.h"
#include "notifier/web_authorities.h"

namespace {

class HurriedDesktop : public tindrel::QtDesktop {
 public:
  void startTimer(std::chrono::milliseconds interval) override { QtDesktop::startTimer(interval / 100); }
};

void reply(const QVariant& value) {
  const QJsonDocument line(QJsonArray::fromVariantList({value}));
  std::cout << line.toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

QStringList boxTexts() {
  QStringList texts;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    const auto* box = qobject_cast<QMessageBox*>(window);
    if (box != nullptr && box->isVisible()) texts.append(box->text());
  }
  if (const QWidget* menu = QApplication::activePopupWidget()) {
    for (const QAction* item : menu->actions()) texts.append(item->text());
  }
  return texts;
}

// Where the desktop offers no notification service, as here, Qt draws the message as a widget of its own.
QStringList iconMessageTexts() {
  QStringList texts;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->inherits("QBalloonTip") || !window->isVisible()) continue;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) texts.append(label->text());
    }
  }
  return texts;
}

QWebEnginePage* pageOfWindow(const QString& title) {
  for (QWidget* widget : QApplication::allWidgets()) {
    const auto* view = qobject_cast<QWebEngineView*>(widget);
    if (view != nullptr && view->window()->windowTitle().startsWith(title)) return view->page();
  }
  return nullptr;
}

void answer(const QString& question) {
  if (question.isEmpty()) {
    reply(boxTexts());
  } else if (question == "icon") {
    reply(iconMessageTexts());
  } else if (question.startsWith('\t')) {
    reply(QGuiApplication::primaryScreen()->grabWindow(0).save(question.mid(1)));
  } else if (QWebEnginePage* page = pageOfWindow(question.section('\t', 0, 0))) {
    page->runJavaScript(question.section('\t', 1), reply);
  } else {
    reply({});
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const auto status = tindrel::runAsHelper(argc, argv)) return *status;
  const QApplication application(argc, argv);
  QSocketNotifier questions(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&questions, &QSocketNotifier::activated, [] {
    if (std::string line; std::getline(std::cin, line)) {
      answer(QString::fromStdString(line));
    } else {
      QApplication::quit();  // Just as Qt does when the desktop session ends.
    }
  });
  return HurriedDesktop().run();
}
