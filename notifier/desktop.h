#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

namespace tindrel {

// A message box with an OK button. Both texts are plain text, never markup.
struct Box {
  QString title;
  QString text;

  bool operator==(const Box&) const = default;
};

// Where the page in the window has got to since the browser last set out for a page.
enum class WindowPage {
  Live,          // loading, or loaded
  FailedToLoad,  // the load failed, and what the window shows never refreshes itself
  Closed,        // the page has asked to close the window
};

// What a fetch brought back.
struct Answer {
  enum Kind {
    None,         // no answer: a failure of the network, an answer that took too long, or a wrong address
    Untrusted,    // a site whose certificate this computer does not trust, and so no answer
    ServerError,  // an error of the server itself, with a status from 500 on
    Page,         // the page asked for
    OtherPage,    // another page, to which the site sent the fetch on
    Refusal,      // the site's refusal, with a status from 400 to 499
  };
  Kind kind = None;
  QByteArray page;  // the body of a page, and empty after any other answer
};

// All that the notifier needs from the computer it runs on: one window, one icon in the notification area,
// message boxes, a timer and the network.
//
// Everything happens on one thread and no call waits. What takes time reports its end through a callback,
// at most once and never before the call has returned.
class Desktop {
 public:
  virtual ~Desktop() = default;

  // False when this user already runs the program. The claim lasts until the process ends, however it ends.
  virtual bool claimSingleInstance() = 0;
  virtual QString programFolder() const = 0;

  // Makes the window, still hidden, and sends its browser to `address`. Called once, before any other call
  // that concerns the window or fetches.
  virtual void createWindow(const QString& caption, const QString& address) = 0;
  // Shows the window in its normal state and in front.
  virtual void showWindow() = 0;
  virtual void hideWindow() = 0;
  virtual bool windowIsHidden() const = 0;
  // Some window managers offer a minimise button even to a window that asks for none.
  virtual bool windowIsMinimised() const = 0;
  // A page that failed to load or closed its window leads the window nowhere by itself.
  virtual WindowPage windowPage() const = 0;
  // Sends the window's browser to `address`.
  virtual void loadIntoWindow(const QString& address) = 0;

  virtual bool hasNotificationArea() const = 0;
  // Puts the icon into the notification area, unless it is there already. A right click opens its menu.
  virtual void addIcon() = 0;
  virtual void removeIcon() = 0;

  virtual void showBox(const Box& box, std::function<void()> closed) = 0;
  virtual void startTimer(std::chrono::milliseconds interval) = 0;
  // Fetches `address` with the cookies of the window's browser, trusting the certificates that it trusts.
  virtual void fetch(const QString& address, std::function<void(const Answer&)> answered) = 0;
  // The text shown while the mouse rests on the icon.
  virtual void setIconTip(const QString& text) = 0;
  // Shows a message beside the icon for a while, if the icon is in the notification area. Plain text.
  virtual void showIconMessage(const Box& message) = 0;
  virtual void quit() = 0;
};

}  // namespace tindrel
