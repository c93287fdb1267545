// edit_massage.asp: a signed-in account changes its own password.
#include "pages/accounts/account_form.h"
#include "pages/handlers.h"
#include "platform/text.h"
#include "runtime/md5.h"
#include "runtime/password_attempt.h"

namespace vardello {
namespace {

std::string changePassword(Page& page, const std::string& name, const std::string& unit) {
  const std::string current = trim(page.request.form("old_pass"));
  const std::string chosen = trim(page.request.form("pass1"));
  const std::string repeated = trim(page.request.form("pass2"));
  if (current.empty() || chosen.empty() || repeated.empty()) return "密码值不能为空！";
  if (chosen != repeated) return "二次新密码不相同！";
  refuseIndistinctPassword(page, chosen);

  auto change = page.beginChange();
  PasswordAttempt attempt(page, name);
  if (auto refusal = attempt.refusal()) return std::move(*refusal);
  const auto account = accounts::withPassword(page.dbConn, name, passwordDigest(current));
  if (!account || !equalIgnoringCase(account->unit, unit)) {
    attempt.wrong();
    return "无此用户或原密码错！";
  }
  attempt.right();
  accounts::setPassword(change, name, passwordDigest(chosen), unit);
  change.commit();
  return "密码已修改，请牢记密码！";
}

}  // namespace

void ChangePassword::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::SignedIn);

  const std::string name = session.text(key::user);
  const std::string unit = session.text(key::user_name);
  const std::string message =
      request.query("doing") == "change_pass" ? changePassword(*this, name, unit) : "";

  head("修改密码");
  openFrame(Layout::Bare);
  write(R"(
<br>
<table width="850" border="0" align="center">
<tr bgcolor="#E7F8FF" class="unnamed142" align="center">
<td width="33%" height="30" class="bk">用户名：{}</td>
<td width="33%" class="bk">用户类型：{}</td>
<td width="33%" class="bk">用户单位：{}</td>
</tr>
</table>
<form name="form2" method="post" action="edit_massage.asp?doing=change_pass">
<table width="850" height="20" border="0" align="center" cellspacing="1" class="unnamed12">
{}</table>
</form>
<table border="0" align="center">
<tr class="unnamed14"><td height="40" colspan="2" align="center"><span class="unnamed14h20"><font color="#FF0000">{}</font></span></td></tr>
</table>
)",
        coloured(kRed, name), coloured(kRed, classLabel(parseAccountClass(session.text(key::user_type)))),
        coloured(kRed, unit),
        formRows({{"原 密 码：", input({.name = "old_pass", .type = "password"})},
                  {"新 密 码：", newPasswordInput("pass1")},
                  {"验证密码：", newPasswordInput("pass2")}},
                 submitButton("Submit3", "xg.gif", "修改"), resetButton("Submit4", "cz.gif", "重置")),
        message);
  closeFrame();
}

}  // namespace vardello
