#include "pages/accounts/account_form.h"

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

}  // namespace vardello
