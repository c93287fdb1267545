#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

#include "notifier/desktop.h"

namespace tindrel {

// How the organisation that runs the site presents itself in the caption and the welcome box.
struct OperatorTexts {
  QString name;
  QString webAddress;
  QString contactLine;
};

// Tindrel's behaviour: what it does at start, when it polls, when it alerts, hides and ends.
// The desktop reports events by calling the public functions, and must not call back once this object is
// gone.
class Notifier {
 public:
  Notifier(Desktop& desktop, OperatorTexts operatorTexts);

  void start();
  void tick();
  // The user, or the page in the window, wants the window closed.
  void closeRequested();
  void iconClicked();
  void exitChosen();

 private:
  QString setting(const QString& key) const;
  void pollAnswered(const QString& address, const Answer& answer);
  void followTheSite(const QString& address, const Answer& answer, bool signedIn);
  // Says at the icon why the poll cannot tell whether documents wait, when the reason is new.
  void reportTrouble(const QString& trouble);
  void tellTrouble();
  void endPoll();

  Desktop& desktop_;
  OperatorTexts operatorTexts_;
  std::chrono::milliseconds pollCounter_{0};
  bool polling_ = false;
  // What the last poll that could tell found. The address gate's refusal cannot.
  bool unitWasSignedIn_ = false;
  // Why the last poll could not tell, in words for the unit; empty when it could.
  QString trouble_;
};

}  // namespace tindrel
