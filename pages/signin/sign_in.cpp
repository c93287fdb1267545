// admin.asp and zxadmin.asp: signing in, in the browser and in the notifier's window.
#include "pages/handlers.h"
#include "pages/signin/sign_in_codes.h"
#include "platform/text.h"
#include "runtime/credentials_box.h"
#include "runtime/md5.h"
#include "runtime/password_attempt.h"
#include "runtime/replies.h"
#include "runtime/window.h"

namespace vardello {
namespace {

constexpr auto kNotifierSessionTimeout = std::chrono::minutes(1439);

// The code of the picture on the form that was sent, which is good for one attempt.
bool takeCorrectCode(Page& page) {
  const std::string drawn = takeDrawnCode(page.sessionForSigningIn(), page.request.form(kCodeTokenField));
  return !drawn.empty() && drawn == trimEnd(page.request.form("CheckCode"));
}

void beginSession(Session& session, const Account& account, const std::string& typedName) {
  // An id that somebody may have learnt or planted beforehand must not become a signed-in one.
  session.renew(account.name);
  session.set(key::admin, account.accountClass >= AccountClass::Unit);
  session.set(key::adminadmin, account.accountClass >= AccountClass::Publisher);
  session.set(key::adminadminadmin, account.accountClass >= AccountClass::SuperAdministrator);
  session.set(key::user_name, account.unit);
  session.set(key::user_type, storedText(account.accountClass));
  session.set(key::user, typedName);
}

// Ends the page, unless the request is no attempt to sign in.
void attemptSignIn(Page& page, const Window& window) {
  const std::string name = trim(page.request.form("user"));
  const std::string password = trim(page.request.form("password"));
  if (name.empty() || name.find_first_of("'&") != std::string::npos) return;
  if (password.empty() && !window.compact) return;
  // Another site's form would sign the visitor in to an account of its choosing, to which they would then
  // publish. The notifier and other clients that name no page may sign in. A browser that sends no more than
  // "null" for the form's origin looks just like such a form, so it is refused too, but told why.
  if (page.source() == RequestSource::Elsewhere) page.refuseAsNotDeliberate();

  const auto refuse = [&](std::string_view message) {
    page.titleLine("用户登录");
    alertAndGo(page, message, Url(window.signInPage));
  };
  if (page.checkCodeOn && !takeCorrectCode(page)) refuse("验证码错误，请重新输入！");
  PasswordAttempt attempt(page, name);
  if (const auto refusal = attempt.refusal()) refuse(*refusal);
  const auto account = accounts::withPassword(page.dbConn, name, passwordDigest(password));
  if (!account) {
    accounts::withName(page.dbConn, name) ? attempt.wrong() : attempt.noSuchAccount();
    refuse("您输入的用户名或密码错误，请核实后重新登录！");
  }
  attempt.right();

  Session& session = page.sessionForSigningIn();
  beginSession(session, *account, name);
  if (window.compact) session.setTimeout(kNotifierSessionTimeout);
  redirect(page, Url(window.homePage));
}

Html signInCheck(bool withCode) {
  std::vector<FieldCheck> checks = {{"user", "请输入用户名！"}, {"password", "请输入密码！"}};
  if (withCode) checks.push_back({"CheckCode", "请输入验证码！"});
  return formCheck("form_check", checks);
}

// The picture is wider than its four characters, so the style crops it. A click draws a new code for the same
// form, under an address that the browser has not kept.
Html pictureCodeRow(Page& page) {
  const std::string token = issueCodeToken(page);
  const Url picture = Url("images/GetCode.asp").with(kCodeTokenField, token);
  return html(
      R"html(验证码：{}{} <img src="{}" alt="看不清楚，换个验证码！" title="看不清楚，换个验证码！" style="cursor:pointer;vertical-align:middle;width:112px;height:15px;object-fit:none;object-position:left top" onclick="this.src='{}&amp;'+Date.now()">)html",
      input({.name = "CheckCode",
             .width = 50,
             .height = 17,
             .attributes = R"( maxlength="4" autocomplete="off")"}),
      hiddenInput(kCodeTokenField, token), picture, ScriptString(picture));
}

CredentialsBox signInBox(Page& page, const Window& window, Html secondButton) {
  const Html limited = html(R"( maxlength="{}")", kLongestSignInText);
  CredentialsBox box{.action = Url(window.signInPage),
                     .heading = picture("dl.jpg", "用户登录"),
                     .rows = {html("用户名：{}", credentialField("user", "text", limited)),
                              html("密&nbsp;&nbsp;码：{}", credentialField("password", "password", limited))},
                     .submit = submitButton("btnEnter", "adl.gif", "登录"),
                     .secondButton = std::move(secondButton)};
  if (page.checkCodeOn) box.rows.push_back(pictureCodeRow(page));
  return box;
}

// All that comes before the page's body.
void signIn(Page& page, const Window& window) {
  page.connno();
  page.css();
  attemptSignIn(page, window);
  page.head("用户登录", window.compact ? Tags::Lower : Tags::Capitals);
  page.write("{}", signInCheck(page.checkCodeOn));
}

}  // namespace

void SignIn::body() {
  if (holds(Level::SignedIn)) write("{}", locationReply(Url(kBrowserWindow.homePage)));
  signIn(*this, kBrowserWindow);
  showCredentialsPage(*this, signInBox(*this, kBrowserWindow,
                                       actionButton("", "atc.gif", "退出", loadAction(Url("index.asp")))));
}

void CompactSignIn::body() {
  signIn(*this, kNotifierWindow);
  write("</head>\n{}\n{}</body>\n</html>\n", kCompactBody,
        credentialsForm(
            signInBox(*this, kNotifierWindow,
                      actionButton("", "ct.gif", "重填", loadAction(Url(kNotifierWindow.signInPage))))));
}

}  // namespace vardello
