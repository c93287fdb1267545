#include "pages/accounts/account_form.h"

#include "runtime/md5.h"
#include "runtime/replies.h"

namespace vardello {

std::string_view classLabel(AccountClass accountClass) {
  constexpr std::string_view kLabels[] = {"", "一般用户", "录入用户", "超级管理员"};
  return kLabels[static_cast<int>(accountClass)];
}

Html classSelect(AccountClass selected) {
  Html options;
  for (const AccountClass offered : kAccountClasses) {
    options += option(storedText(offered), classLabel(offered), offered == selected);
  }
  return html("<select name=\"user_class\">\n{}</select>", options);
}

Html newPasswordInput(std::string_view name) {
  return input({.name = name, .type = "password", .attributes = R"( autocomplete="new-password")"});
}

void refuseIndistinctPassword(Page& page, std::string_view password) {
  if (!isDistinctPassword(password)) alertAndBack(page, "密码中含有系统不能识别的字符，请重新输入！");
}

}  // namespace vardello
