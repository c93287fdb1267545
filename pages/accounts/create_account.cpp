// insert_user.asp: creates an account.
#include "pages/accounts/account_form.h"
#include "pages/handlers.h"
#include "platform/text.h"
#include "runtime/md5.h"
#include "runtime/numbers.h"

namespace vardello {
namespace {

// Returns why the account was not created, or nothing.
std::string_view create(Page& page) {
  const Request& request = page.request;
  const std::string name = trim(request.form("user"));
  const std::string unit = trim(request.form("user_name"));
  const std::string password = trim(request.form("pass1"));
  const std::string repeated = trim(request.form("pass2"));
  const std::string order = trim(request.form("no"));
  if (name.empty() || unit.empty() || password.empty() || repeated.empty() || order.empty()) {
    return "用户名、单位、密码、序号不能为空！";
  }
  if (password != repeated) return "二次输入的密码不一致！";
  refuseIndistinctPassword(page, password);

  auto change = page.beginChange();
  if (accounts::withName(page.dbConn, name)) return "该用户名已存在，请换一个！";
  if (accounts::withUnit(page.dbConn, unit)) return "该单位已存在，请换一个！";
  accounts::create(change, {.classText = request.form("user_class"),
                            .name = name,
                            .digest = passwordDigest(password),
                            .unit = unit,
                            .department = request.form("bumeng"),
                            .order = wholeNumber(order)});
  change.commit();
  return {};
}

}  // namespace

void CreateAccount::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::SuperAdministrator);

  const std::string_view refusal = request.query("doing") == "add" ? create(*this) : "";
  const auto retyped = [&](std::string_view field) {
    return input({.name = field, .value = refusal.empty() ? "" : trim(request.form(field))});
  };

  head("增加用户");
  write("{}", kInputFilterScript);
  openFrame(Layout::WrappedCentred, {.menuCell = R"( width="124" height="347")"});
  constexpr Heading kHeadings[] = {{"项　目", "50%"}, {"内　容", "50%"}};
  const Html departments = nameOptions(kDepartments.all(dbConn));
  write(R"(
{}<form name="form1" method="post" action="insert_user.asp?doing=add">
<table width="720" border="0" align="center" cellspacing="1">
{}{}</table>
</form>
<p class="unnamed14" align="center"><font color="#FF0000">{}</font></p>
)",
        spacer(20), headingRow(kHeadings),
        formRows({{"用 户 名：", retyped("user")},
                  {"用户单位：", retyped("user_name")},
                  {"用户密码：", newPasswordInput("pass1")},
                  {"验证密码：", newPasswordInput("pass2")},
                  {"序　号：", input({.name = "no", .attributes = kWholeNumberOnly})},
                  {"用户类别：", classSelect(AccountClass::Unit)},
                  {"部　门：", html("<select name=\"bumeng\" size=\"1\">\n{}</select>", departments)}},
                 submitButton("Submit", "zj.gif", "增加"), resetButton("Submit2", "ct.gif", "重填"),
                 {.buttonRowHeight = 30}),
        refusal);
  closeFrame();
}

}  // namespace vardello
