// edit_user.asp: finds an account, and changes its class, department, order number or password.
#include <algorithm>

#include "pages/accounts/account_form.h"
#include "pages/handlers.h"
#include "platform/text.h"
#include "runtime/md5.h"
#include "runtime/numbers.h"

namespace vardello {
namespace {

Url action(std::string_view doing) { return Url("edit_user.asp").with("doing", doing); }

void save(Page& page, const std::string& name) {
  auto change = page.beginChange();
  const AccountClass accountClass = parseAccountClass(page.request.form("user_class"));
  if (accountClass == AccountClass::None) throw badValue();
  accounts::change(change, name, accountClass, page.request.form("edit_bumeng"),
                   wholeNumber(page.request.value("edit_no")));
  change.commit();
}

std::string_view setPassword(Page& page, const std::string& name) {
  const std::string password = trim(page.request.form("user_pass"));
  if (password.empty()) return "密码不能为空，请输入密码！";
  refuseIndistinctPassword(page, password);
  auto change = page.beginChange();
  accounts::setPassword(change, name, passwordDigest(password));
  change.commit();
  return "密码修改成功";
}

Html searchForm() {
  return html(R"(
<form name="form1" method="post" action="{}">
<table width="850" height="30" border="0" align="center">
<tr><td align="center" bgcolor="#A0E4FE" class="bk"><div class="unnamed142">
<font class="unnamed14">用户名：</font>{}
<font class="unnamed14">或用户单位：</font>{}&nbsp;&nbsp;{}&nbsp;&nbsp;<a href="{}" class="addcolor">全部显示</a>
</div></td></tr>
</table>
</form>
)",
              action("change"), input({.name = "edit_user", .width = 100, .height = 20}),
              input({.name = "edit_name", .width = 100, .height = 20}),
              submitButton("Submit", "qd.gif", "确定"), action("list_all"));
}

Html accountGrid(const std::vector<Account>& all) {
  constexpr std::size_t kPerRow = 3;
  const auto pair = [](const Html& name, const Html& unit) {
    return html(R"(
<td width="120" height="30" class="bk" bgcolor="#E7F8FF" align="center">{}</td>
<td width="120" height="30" class="bk" bgcolor="#ffffff" align="center">{}</td>
)",
                name, unit);
  };
  const auto link = [](std::string_view field, const std::string& value) {
    return html(R"(<a href="{}" class="unnamed12wu">{}</a>)", action("change").with(field, value), value);
  };

  Html headings;
  for (std::size_t i = 0; i < kPerRow; ++i) headings += pair("用户名", "单位");
  std::vector<Html> cells;
  cells.reserve(all.size());
  for (const Account& account : all) {
    cells.push_back(pair(link("edit_user", account.name), link("edit_name", account.unit)));
  }
  return html(R"(
<table width="720" border="0" align="center" cellpadding="0" cellspacing="1">
<tr class="unnamed142">
{}</tr>
{}</table>
)",
              headings, gridRows(cells, kPerRow, "<td>　</td><td>　</td>", "unnamed12wu", "unnamed12"));
}

Html editForm(const Account& account, std::vector<ListedName> departments) {
  // Otherwise saving would quietly move an account whose department has been deleted.
  if (std::ranges::find(departments, account.department, &ListedName::name) == departments.end()) {
    departments.push_back({.name = account.department});
  }
  const auto fixed = [](const std::string& text) {
    return html(R"(<font class="unnamed143">{}</font>)", text);
  };
  return html(
      R"(
<form name="form2" method="post" action="{}">
<table width="720" border="0" align="center" cellpadding="0" cellspacing="1">
{}</table>
</form>
)",
      action("editing").with("edit_user", account.name),
      formRows(
          {{"用 户 名：", fixed(account.name)},
           {"用户单位：", fixed(account.unit)},
           {"序　号：",
            input({.name = "edit_no", .value = std::to_string(account.order), .width = 90, .height = 20})},
           {"用户类别：", classSelect(account.accountClass)},
           {"所在部门：", html("<select name=\"edit_bumeng\">\n{}</select>",
                               nameOptions(departments, account.department))}},
          submitButton("Submit2", "xg.gif", "修改"), resetButton("Submit2", "ct.gif", "重填"),
          {.buttonRowHeight = 30}));
}

Html passwordForm(const Account& account, std::string_view message) {
  return html(R"(
<form name="form3" method="post" action="{}">
<table width="500" border="0" align="center">
<tr><td height="30" class="bk" bgcolor="#A0E4FE" align="center"><font class="unnamed143">修改密码:　请输入新密</font> {} {}</td></tr>
</table>
<div class="unnamed14h20" align="center"><br><font class="unnamed143">{}</font></div>
</form>
)",
              action("change_pass").with("edit_user", account.name), newPasswordInput("user_pass"),
              submitButton("Submit4", "xg1.gif", "修改"), message);
}

Html accountFound(Reader db, const std::string& name, const std::string& unit, std::string_view message) {
  auto account = accounts::withName(db, name);
  if (!account) account = accounts::withUnit(db, unit);
  if (!account) {
    return R"(<table align="center"><tr><td class="unnamed143" align="center" width="100%">没 有 该 用 户</td></tr></table>)";
  }
  return html("{}{}", editForm(*account, kDepartments.all(db)), passwordForm(*account, message));
}

}  // namespace

void EditAccount::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::SuperAdministrator);

  const std::string doing = request.query("doing");
  const std::string name = trim(request.value("edit_user"));
  if (doing == "editing") save(*this, name);
  const std::string_view message = doing == "change_pass" ? setPassword(*this, name) : "";

  head("编辑用户");
  openFrame(Layout::Wrapped);
  write("{}{}{}", spacer(1), searchForm(), spacer(18));
  if (doing == "list_all") write("{}", accountGrid(accounts::inOrder(dbConn)));
  if (doing == "change" || doing == "editing" || doing == "change_pass") {
    write("{}", accountFound(dbConn, name, trim(request.value("edit_name")), message));
  }
  closeFrame();
}

}  // namespace vardello
