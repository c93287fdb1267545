// load.asp: the publishing form's list of units again, narrowed to one department.
#include "pages/signin/unit_picker.h"

#include "pages/handlers.h"
#include "runtime/controls.h"

namespace vardello {

// The unit's name is both the value and the label of its option; the onchange script is handed the
// label.
Html unitPicker(const std::vector<Account>& units) {
  Html options;
  for (const Account& account : units) options += option(account.unit, account.unit);
  return html(R"html(
<select name="yuanshi" size="10" style="width:300;background-color: #ffffff; color: #ff0000;" onchange="change(this.options[selectedIndex].text)">
{}</select>
)html",
              options);
}

void UnitPicker::body() {
  conn();
  if (ipDenied) endPage();
  requireLevel(Level::Publisher);

  // The answer depends on the visitor's own unit as well as on bm, so a copy kept by the browser
  // could be wrong after another sign-in.
  response.expireAtOnce();
  write("{}", unitPicker(accounts::possibleReceivers(dbConn, visitor().unit, request.value("bm"))));
}

}  // namespace vardello
