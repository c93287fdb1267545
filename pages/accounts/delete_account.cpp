// dele_user_doing.asp: deletes an account.
#include "pages/handlers.h"
#include "runtime/numbers.h"
#include "runtime/replies.h"

namespace vardello {

void DeleteAccount::body() {
  conn();
  if (ipDenied) endPage();
  requireLevel(Level::SuperAdministrator);

  auto change = beginChange();
  accounts::remove(change, wholeNumber(request.query("del_id")));
  change.commit();
  redirect(*this, Url("delete_user.asp"));
}

}  // namespace vardello
