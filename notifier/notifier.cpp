#include "notifier/notifier.h"

#include <QDir>
#include <QRegularExpression>
#include <utility>

#include "notifier/gbk.h"
#include "notifier/settings.h"

namespace tindrel {
namespace {

constexpr std::chrono::seconds kTickInterval{1};
constexpr std::chrono::seconds kPollInterval{300};

Box notice(const QString& text) { return {.title = "Tindrel提示您：", .text = text}; }

Box welcome(const OperatorTexts& texts) {
  return {.title = texts.name + "[" + texts.webAddress + "]提示您：",
          .text = "欢迎您使用 [Tindrel] 请您牢记我们的联系方式！\r\n\r\n" + texts.contactLine};
}

// The two markers are agreed with zxPLOVA.asp: the first stands in every answer to a signed-in unit, the
// second only when documents wait. They are sought in decoded text, because in the raw bytes the halves of
// neighbouring characters can spell a marker.
bool answersSignedInUnit(const QString& text) { return text.contains("本次"); }

bool reportsWaitingDocuments(const QString& text) {
  return answersSignedInUnit(text) && text.contains("现有");
}

// Why a poll could not tell whether documents wait, as the unit should hear it; empty when it could. The
// window, which has a network stack of its own, may show the site all the while, and silence would read as
// "nothing waits".
QString troubleOf(const Answer& answer, const QString& text) {
  switch (answer.kind) {
    case Answer::None: return "站点没有应答。请检查网络，或联系系统管理员。";
    case Answer::Untrusted: return "本机不信任站点的证书。请联系系统管理员。";
    case Answer::ServerError: return "站点出现故障。请联系系统管理员。";
    case Answer::Page:
    case Answer::OtherPage:
    case Answer::Refusal: break;
  }
  // The address gate's alert, whose words are agreed with the site as the markers are. Only an answer to a
  // unit that is not signed in can be one: a signed-in answer may hold any words in the unit's name.
  static const QRegularExpression gate(R"(您的IP \[ (\S+) \] 已被禁止访问)");
  if (const auto refused = gate.match(text); !answersSignedInUnit(text) && refused.hasMatch()) {
    return "站点禁止本机的IP [ " + refused.captured(1) +
           " ] 访问。请将您的IP发送给管理员，开启您的访问权限！";
  }
  return {};
}

}  // namespace

Notifier::Notifier(Desktop& desktop, OperatorTexts operatorTexts)
    : desktop_(desktop), operatorTexts_(std::move(operatorTexts)) {}

void Notifier::start() {
  if (!desktop_.claimSingleInstance()) {
    desktop_.showBox(notice("Tindrel已经运行，请勿重复运行！"), [this] { desktop_.quit(); });
    return;
  }
  desktop_.createWindow("Tindrel[" + operatorTexts_.name + "]", setting("LOGIN"));
  desktop_.showBox(welcome(operatorTexts_), [this] {
    desktop_.startTimer(kTickInterval);
    desktop_.showWindow();
  });
}

void Notifier::tick() {
  // Ticks during a poll do not count, or a box left open overnight would be followed by a burst of polls.
  if (polling_) return;
  pollCounter_ += kTickInterval;
  if (pollCounter_ < kPollInterval) return;

  polling_ = true;
  const QString address = setting("PLOVA");
  desktop_.fetch(address, [this, address](const Answer& answer) { pollAnswered(address, answer); });
}

void Notifier::pollAnswered(const QString& address, const Answer& answer) {
  const QString text = decodeGbk(answer.page);
  const bool reached =
      answer.kind == Answer::Page || answer.kind == Answer::OtherPage || answer.kind == Answer::Refusal;
  if (reached) followTheSite(address, answer, answersSignedInUnit(text));
  reportTrouble(troubleOf(answer, text));

  // A minimised window is as far out of sight as a hidden one, and the alert brings it back just the same.
  const bool outOfSight = desktop_.windowIsHidden() || desktop_.windowIsMinimised();
  if (outOfSight && reportsWaitingDocuments(text)) {
    desktop_.showBox(notice("有公文需要您签收，请您及时签收！"), [this] {
      desktop_.showWindow();
      endPoll();
    });
  } else {
    endPoll();
  }
}

void Notifier::followTheSite(const QString& address, const Answer& answer, bool signedIn) {
  // The site sends a unit that is not signed in on to the sign-in page, or refuses the name under which
  // Tindrel asks. A restart of the site ends every session, and silence would then read as "nothing waits".
  const bool sentAway = !signedIn && (answer.kind == Answer::OtherPage || answer.kind == Answer::Refusal);
  const bool signedOut = unitWasSignedIn_ && sentAway;
  if (signedIn || sentAway) unitWasSignedIn_ = signedIn;

  // A page that failed to load never tries again, and the address gate's refusal leads nowhere once the gate
  // lets the unit in: an alert would bring back a window without the count.
  const WindowPage page = desktop_.windowPage();
  if (signedOut || page == WindowPage::FailedToLoad || (page == WindowPage::Closed && signedIn)) {
    desktop_.loadIntoWindow(address);
  }
  if (signedOut) desktop_.showWindow();
}

void Notifier::reportTrouble(const QString& trouble) {
  if (trouble == trouble_) return;
  trouble_ = trouble;
  desktop_.setIconTip(trouble_.isEmpty() ? "Tindrel" : "Tindrel：" + trouble_);
  tellTrouble();
}

void Notifier::tellTrouble() {
  if (trouble_.isEmpty()) return;
  // The icon may not be there yet: the window can show the site while the poll cannot reach it.
  desktop_.addIcon();
  desktop_.showIconMessage(notice("Tindrel暂时不能提醒您签收公文：" + trouble_));
}

void Notifier::endPoll() {
  pollCounter_ -= kPollInterval;
  polling_ = false;
  // The panel that held the icon may have gone since the window was hidden, and with it the way back.
  if (desktop_.windowIsHidden() && !desktop_.hasNotificationArea()) desktop_.showWindow();
}

void Notifier::closeRequested() {
  // Hidden without an icon, the program could be neither brought back nor ended.
  if (!desktop_.hasNotificationArea()) {
    exitChosen();
    return;
  }
  desktop_.addIcon();
  desktop_.hideWindow();
  // From now on the unit counts on the alerts.
  tellTrouble();
}

void Notifier::iconClicked() { desktop_.showWindow(); }

void Notifier::exitChosen() {
  desktop_.removeIcon();
  desktop_.quit();
}

QString Notifier::setting(const QString& key) const {
  return readSetting("TNDRL", key, QDir(desktop_.programFolder()).filePath("TNDRL.INI"));
}

}  // namespace tindrel
