#include "notifier/notifier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "tests/notifier/settings_folder.h"

namespace tindrel {

// GoogleTest finds this through the namespace of its argument, so it must stay beside Box and
// outside the unnamed namespace.
void PrintTo(const Box& box, std::ostream* out) { *out << (box.title + " / " + box.text).toStdString(); }

namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

// 本次 and 现有 as the site sends them, in GBK.
const QByteArray kSignedIn = "\xb1\xbe\xb4\xce";
const QByteArray kWaiting = "\xcf\xd6\xd3\xd0";
// Holds both markers, which is what an alert takes; kSignedIn alone stands for a unit with nothing
// waiting.
const QByteArray kDocumentsWait = "<td>" + kWaiting + "[2]</td><td>" + kSignedIn + "</td>";
const QByteArray kSignInPage = "<form name=form1 method=post action=zxadmin.asp>";
// 您的IP [ 10.1.2.3 ] 已被禁止访问！, as the address gate's alert says it.
const QByteArray kGateRefusal =
    "<script language=javascript>{window.alert('\xc4\xfa\xb5\xc4IP [ 10.1.2.3 ] "
    "\xd2\xd1\xb1\xbb\xbd\xfb\xd6\xb9\xb7\xc3\xce\xca\xa3\xa1');window.close();}</script>";
const Answer kNoAnswer{.kind = Answer::None};
const Answer kSentToSignIn{.kind = Answer::OtherPage, .page = kSignInPage};
const Answer kRefusal{.kind = Answer::Refusal};  // of the name under which Tindrel asks, for one

// Keeps what a user would see. Boxes stay open and fetches unanswered until the test ends them.
struct StandInDesktop : Desktop {
  bool claimSingleInstance() override { return !anotherInstanceRuns; }
  QString programFolder() const override { return folder.path(); }
  void createWindow(const QString& caption, const QString& address) override {
    windows.emplace_back(caption, address);
  }
  void showWindow() override {
    windowShown = true;
    // Showing also restores a minimised window, which the alert test relies on.
    windowMinimised = false;
  }
  void hideWindow() override { windowShown = false; }
  bool windowIsHidden() const override { return !windowShown; }
  bool windowIsMinimised() const override { return windowMinimised; }
  WindowPage windowPage() const override { return page; }
  void loadIntoWindow(const QString& address) override {
    loads.push_back(address);
    // A load succeeds at once here, so a test that wants a failed or closed page must set `page`
    // after the last load.
    page = WindowPage::Live;
  }
  bool hasNotificationArea() const override { return notificationArea; }
  void addIcon() override { iconShown = true; }
  void removeIcon() override { iconShown = false; }
  void showBox(const Box& box, std::function<void()> closed) override {
    openBox = box;
    boxClosed = std::move(closed);
  }
  void startTimer(std::chrono::milliseconds interval) override { timer = interval; }
  void fetch(const QString& address, std::function<void(const Answer&)> answered) override {
    fetched.push_back(address);
    fetchAnswered = std::move(answered);
  }
  void setIconTip(const QString& text) override { iconTip = text; }
  void showIconMessage(const Box& message) override {
    // A message sent before addIcon() is lost, so the notifier has to show its icon first.
    if (iconShown) iconMessages.push_back(message.title + message.text);
  }
  void quit() override { ended = true; }

  void closeBox() {
    // The box and its callback are cleared before the callback runs, so that a box opened by the
    // callback is not wiped out. With no box open the empty function throws and the test fails.
    openBox.reset();
    std::exchange(boxClosed, nullptr)();
  }
  // Cleared before the call for the same reason as in closeBox(); it throws when no fetch is open.
  void answer(const Answer& answer) { std::exchange(fetchAnswered, nullptr)(answer); }
  void answer(const QByteArray& page) { answer({.kind = Answer::Page, .page = page}); }

  SettingsFolder folder;
  bool anotherInstanceRuns = false;
  bool notificationArea = true;

  std::vector<std::pair<QString, QString>> windows;
  bool windowShown = false;
  bool windowMinimised = false;
  WindowPage page = WindowPage::Live;
  std::vector<QString> loads;
  bool iconShown = false;
  QString iconTip = "Tindrel";
  std::vector<QString> iconMessages;
  bool ended = false;
  std::optional<Box> openBox;
  // Empty until startTimer() is called. Nothing fires it; tests call tick() themselves.
  std::optional<std::chrono::milliseconds> timer;
  std::vector<QString> fetched;
  std::function<void()> boxClosed;
  std::function<void(const Answer&)> fetchAnswered;
};

struct Start : testing::Test {
  // This body runs after `notifier` is constructed, so the settings have to be read in start() or
  // later, not in the constructor.
  Start() { desktop.folder.writeSettings("[TNDRL]\r\nLOGIN=http://site/in\r\nPLOVA=http://site/status\r\n"); }

  // Declared before `notifier`, which is built on it, and so destroyed after it.
  StandInDesktop desktop;
  Notifier notifier{desktop, {.name = "教育局", .webAddress = "edu.example", .contactLine = "电话：123"}};
};

struct Running : Start {
  Running() {
    notifier.start();
    // Closing the welcome box shows the window and starts the timer, so these tests begin with a
    // visible window and no ticks counted.
    desktop.closeBox();
  }

  void tick(int times) {
    for (int i = 0; i < times; ++i) notifier.tick();
  }

  // Expects the count to stand at zero and no box to be open; otherwise the 300 ticks may start no
  // fetch and answer() throws.
  void poll(const Answer& answer) {
    tick(300);
    desktop.answer(answer);
  }
  void poll(const QByteArray& page) { poll({.kind = Answer::Page, .page = page}); }
};

TEST_F(Start, LoadsTheSignInPageBehindTheWelcomeBoxAndThenShowsTheWindow) {
  notifier.start();
  EXPECT_THAT(desktop.windows, ElementsAre(testing::Pair("Tindrel[教育局]", "http://site/in")));
  EXPECT_EQ(desktop.openBox, (Box{"教育局[edu.example]提示您：",
                                  "欢迎您使用 [Tindrel] 请您牢记我们的联系方式！\r\n\r\n电话：123"}));
  // The page loads while the box is open, but the window and the timer wait until it is closed.
  EXPECT_FALSE(desktop.windowShown);
  EXPECT_FALSE(desktop.timer);

  desktop.closeBox();
  EXPECT_TRUE(desktop.windowShown);
  EXPECT_EQ(desktop.timer, 1000ms);
  EXPECT_FALSE(desktop.iconShown);
}

TEST_F(Start, OfASecondCopySaysSoAndEnds) {
  desktop.anotherInstanceRuns = true;
  notifier.start();
  EXPECT_EQ(desktop.openBox, (Box{"Tindrel提示您：", "Tindrel已经运行，请勿重复运行！"}));
  // Quitting now would take the box away before the user has read it.
  EXPECT_FALSE(desktop.ended);

  desktop.closeBox();
  EXPECT_TRUE(desktop.ended);
  EXPECT_THAT(desktop.windows, IsEmpty());
  EXPECT_FALSE(desktop.timer);
}

TEST_F(Running, PollsAtEvery300thTickTheAddressThatTheSettingsThenName) {
  tick(299);
  EXPECT_THAT(desktop.fetched, IsEmpty());
  tick(1);
  // An open fetch holds up the count. Once it is answered, counting starts from zero, so the next
  // poll falls on the 300th tick from here.
  desktop.answer(kNoAnswer);

  desktop.folder.writeSettings("[TNDRL]\nPLOVA=http://moved/status\n");
  tick(299);
  EXPECT_THAT(desktop.fetched, SizeIs(1));
  tick(1);
  EXPECT_THAT(desktop.fetched, ElementsAre("http://site/status", "http://moved/status"));
}

TEST_F(Running, AlertsOnlyWhileHiddenOrMinimisedAndThenBringsTheWindowBack) {
  poll(kDocumentsWait);
  EXPECT_FALSE(desktop.openBox);

  tick(300);
  notifier.closeRequested();  // What counts is the moment of the answer.
  desktop.answer(kDocumentsWait);
  EXPECT_EQ(desktop.openBox, (Box{"Tindrel提示您：", "有公文需要您签收，请您及时签收！"}));
  EXPECT_FALSE(desktop.windowShown);

  desktop.closeBox();
  EXPECT_TRUE(desktop.windowShown);
  EXPECT_THAT(desktop.windows, SizeIs(1));

  // A minimised window is not hidden: windowShown stays true, so this alert rests on
  // windowIsMinimised() alone.
  desktop.windowMinimised = true;
  poll(kDocumentsWait);
  ASSERT_TRUE(desktop.openBox);
  desktop.closeBox();
  EXPECT_FALSE(desktop.windowMinimised);
}

TEST_F(Running, AlertsExactlyWhenTheDecodedAnswerHoldsBothMarkers) {
  // The astride case needs real decoding: after the first marker come b0 cf, d6 d3 and d0 a1,
  // three characters that contain the bytes of the other marker but not its text. In e9 46 the
  // second byte alone would be the letter F, and the stray ff and final b1 must not stop the
  // decoder from finding both markers.
  const struct {
    const char* what;
    QByteArray answer;
    bool alerts;
  } cases[] = {
      {"an empty page", "", false},
      {"nothing waits", kSignedIn, false},
      {"some other page", kWaiting, false},
      {"a marker's bytes astride three characters", kSignedIn + "\xb0" + kWaiting + "\xa1", false},
      {"a unit whose name only GBK can write", "\xe9\x46" + kDocumentsWait, true},
      {"bytes that are no text", "\xff<b>" + kDocumentsWait + "\xb1", true},
  };
  for (const auto& [what, answer, alerts] : cases) {
    // Hides the window again, since closing an alert brought it back and a visible window gets
    // none.
    notifier.closeRequested();
    poll(answer);
    EXPECT_EQ(desktop.openBox.has_value(), alerts) << what;
    if (desktop.openBox) {
      EXPECT_FALSE(desktop.windowShown) << what;
      desktop.closeBox();
    }
  }
}

TEST_F(Running, ShowsTheSitesPageWhenAPollFindsItAgainOrFindsTheUnitSignedOut) {
  const Answer signedIn{.kind = Answer::Page, .page = kSignedIn};
  const Answer gateRefusal{.kind = Answer::Page, .page = kGateRefusal};
  // The window comes up only when a unit that was signed in meets the sign-in page or a refusal.
  // The status page loads then too, and also when the window's page had failed or closed and the
  // site answers with anything but the gate's refusal. A gate refusal in between does not make the
  // notifier forget the sign-in, as the last case shows.
  const struct {  // NOLINT(clang-analyzer-optin.performance.Padding): in the order that reads best
    const char* what;
    std::vector<Answer> before;
    WindowPage page;
    Answer answer;
    bool loads;
    bool bringsUp;
  } cases[] = {
      {"signed in still", {signedIn}, WindowPage::Live, signedIn, false, false},
      {"never signed in", {kSentToSignIn}, WindowPage::Live, kSentToSignIn, false, false},
      {"signed out by a restart", {signedIn}, WindowPage::Live, kSentToSignIn, true, true},
      {"the name refused after a sign-in", {signedIn}, WindowPage::Live, kRefusal, true, true},
      {"no answer after a sign-in", {signedIn}, WindowPage::Live, kNoAnswer, false, false},
      {"the gate's refusal after a sign-in", {signedIn}, WindowPage::Live, gateRefusal, false, false},
      {"a failed page, the site still away", {signedIn}, WindowPage::FailedToLoad, kNoAnswer, false, false},
      {"a failed page, the unit signed in", {signedIn}, WindowPage::FailedToLoad, signedIn, true, false},
      {"a failed page, and a restart", {signedIn}, WindowPage::FailedToLoad, kSentToSignIn, true, true},
      {"a failed page, never signed in",
       {kSentToSignIn},
       WindowPage::FailedToLoad,
       kSentToSignIn,
       true,
       false},
      {"a failed page, the name refused", {kSentToSignIn}, WindowPage::FailedToLoad, kRefusal, true, false},
      {"the gate's refusal again", {signedIn, gateRefusal}, WindowPage::Closed, gateRefusal, false, false},
      {"the gate lifted", {signedIn, gateRefusal}, WindowPage::Closed, signedIn, true, false},
      {"the gate's refusal, and a restart",
       {signedIn, gateRefusal},
       WindowPage::Closed,
       kSentToSignIn,
       true,
       true},
  };
  for (const auto& [what, before, page, answer, loads, bringsUp] : cases) {
    // The cases share one notifier, so `before` has to set its memory of the sign-in anew.
    desktop.page = WindowPage::Live;
    for (const Answer& earlier : before) poll(earlier);
    // The earlier polls may load too: in the second case, kSentToSignIn follows the first case's
    // signed-in answer and counts as a sign-out.
    desktop.loads.clear();
    // Set after the earlier polls, because a load would turn it back to Live.
    desktop.page = page;
    desktop.windowShown = false;
    poll(answer);
    EXPECT_EQ(desktop.loads, loads ? std::vector<QString>{"http://site/status"} : std::vector<QString>{})
        << what;
    EXPECT_EQ(desktop.windowShown, bringsUp) << what;
    // The window is hidden, but none of these pages holds both markers, so no alert is due.
    EXPECT_FALSE(desktop.openBox) << what;
  }
}

TEST_F(Running, ShowsTheStatusPageAgainBehindTheAlertThatBringsTheWindowBack) {
  notifier.closeRequested();
  desktop.page = WindowPage::FailedToLoad;
  // Starts the fetch of the old address; the settings change while it is open, so the two can be
  // told apart.
  tick(300);
  desktop.folder.writeSettings("[TNDRL]\nPLOVA=http://moved/status\n");
  desktop.answer(kDocumentsWait);
  EXPECT_THAT(desktop.loads,
              ElementsAre("http://site/status"));  // What answered, not what the settings now say.
  ASSERT_TRUE(desktop.openBox);
  // The load is done while the alert is still open, so the page is under way before the window
  // shows.
  EXPECT_FALSE(desktop.windowShown);

  desktop.closeBox();
  EXPECT_TRUE(desktop.windowShown);
}

TEST_F(Running, SaysAtItsIconWhyItCannotTellWhenTheReasonIsNewAndAgainWhenTheWindowIsHidden) {
  const QString kSaid = "Tindrel提示您：Tindrel暂时不能提醒您签收公文：";
  const QString kNoAnswerSaid = "站点没有应答。请检查网络，或联系系统管理员。";
  // The order matters, as each case starts from the reason the one before it left. A repeated
  // reason keeps its tip but is not said again; a sign-in clears it, so the same failure
  // afterwards counts as new. The address in the gate's message is taken from the page.
  const struct {
    const char* what;
    Answer answer;
    QString said;  // beside the icon, after the words that every such message begins with
    QString tip;
  } cases[] = {
      {"no answer", kNoAnswer, kNoAnswerSaid, "Tindrel：" + kNoAnswerSaid},
      {"no answer still", kNoAnswer, "", "Tindrel：" + kNoAnswerSaid},
      {"a certificate that it does not trust",
       {.kind = Answer::Untrusted},
       "本机不信任站点的证书。请联系系统管理员。",
       "Tindrel：本机不信任站点的证书。请联系系统管理员。"},
      {"the site's own error",
       {.kind = Answer::ServerError},
       "站点出现故障。请联系系统管理员。",
       "Tindrel：站点出现故障。请联系系统管理员。"},
      {"the address gate",
       {.kind = Answer::Page, .page = kGateRefusal},
       "站点禁止本机的IP [ 10.1.2.3 ] 访问。请将您的IP发送给管理员，开启您的访问权限！",
       "Tindrel：站点禁止本机的IP [ 10.1.2.3 ] 访问。请将您的IP发送给管理员，开启您的访问权限！"},
      {"the unit signed in", {.kind = Answer::Page, .page = kSignedIn}, "", "Tindrel"},
      {"no answer again", kNoAnswer, kNoAnswerSaid, "Tindrel：" + kNoAnswerSaid},
      {"the sign-in page", kSentToSignIn, "", "Tindrel"},
      {"the name refused", kRefusal, "", "Tindrel"},
  };
  desktop.showWindow();
  for (const auto& [what, answer, said, tip] : cases) {
    desktop.iconMessages.clear();
    poll(answer);
    EXPECT_EQ(desktop.iconMessages, said.isEmpty() ? std::vector<QString>{} : std::vector{kSaid + said})
        << what;
    EXPECT_EQ(desktop.iconTip, tip) << what;
  }
  // The window showed all along; the icon came with the first reason.
  EXPECT_TRUE(desktop.windowShown);
  EXPECT_TRUE(desktop.iconShown);
  EXPECT_FALSE(desktop.openBox);

  // The table ends with no reason standing, so one is set up again and its message dropped; what
  // remains after hiding is the repetition.
  poll(kNoAnswer);
  desktop.iconMessages.clear();
  notifier.closeRequested();
  EXPECT_THAT(desktop.iconMessages, ElementsAre(kSaid + kNoAnswerSaid));
}

TEST_F(Running, StartsNoPollWhileAFetchOrItsBoxIsOpenAndDoesNotCatchUpAfterwards) {
  notifier.closeRequested();
  // The 300th tick starts the fetch and the other 700 do not count. Nor do the 1000 under the open
  // box, so after it closes 299 ticks are still one too few.
  tick(1000);
  desktop.answer(kDocumentsWait);
  tick(1000);
  desktop.closeBox();
  tick(299);
  EXPECT_THAT(desktop.fetched, SizeIs(1));
  tick(1);
  EXPECT_THAT(desktop.fetched, SizeIs(2));
}

TEST_F(Running, HidesToItsIconComesBackAtAClickAndEndsFromTheMenu) {
  notifier.closeRequested();
  EXPECT_FALSE(desktop.windowShown);
  EXPECT_TRUE(desktop.iconShown);

  notifier.iconClicked();
  // A second click must leave the window up, not hide it again.
  notifier.iconClicked();
  EXPECT_TRUE(desktop.windowShown);
  EXPECT_TRUE(desktop.iconShown);
  EXPECT_FALSE(desktop.ended);

  notifier.exitChosen();
  EXPECT_FALSE(desktop.iconShown);
  EXPECT_TRUE(desktop.ended);
}

TEST_F(Running, DoesNotStayHiddenWithoutANotificationArea) {
  notifier.closeRequested();
  // The area goes away while the window is hidden, which would leave the user no way back to it.
  // The next poll brings the window up, even without an answer.
  desktop.notificationArea = false;
  poll(kNoAnswer);
  EXPECT_TRUE(desktop.windowShown);

  // With no icon to hide to, closing the window ends the program.
  notifier.closeRequested();
  EXPECT_TRUE(desktop.ended);
}

}  // namespace
}  // namespace tindrel
