/*
 * Builds one box for a name and a password, and gives it either as a form of its own or in the
 * middle of a framed page. Both ways use the same form tag and table, but in a framed page the tag
 * goes to the frame, which opens the form ahead of the header. The page must define `form_check`,
 * which the tag calls before sending.
 */
#include "runtime/credentials_box.h"

namespace vardello {
namespace {

Html formTag(const Url& action) {
  return html(
      R"html(<form name="form1" method="post" action="{}" onsubmit="return form_check(this)" style="margin:0">)html",
      action);
}

Html boxTable(const CredentialsBox& box) {
  Html rows;
  for (const Html& row : box.rows) {
    rows.add("<tr><td height=\"40\" class=\"loginBorderB\" align=\"center\" nowrap>{}</td></tr>\n", row);
  }
  return html(R"(
<table width="260" border="0" cellpadding="5" cellspacing="0">
<tr><td height="25" colspan="2" align="center">{}</td></tr>
<tr><td colspan="2">
<table width="100%" border="0" cellpadding="5" cellspacing="0" bgcolor="#A0E4FE">
{}</table>
</td></tr>
<tr><td width="50%" height="35" align="center">{}</td><td align="center">{}</td></tr>
</table>
)",
              box.heading, rows, box.submit, box.secondButton);
}

}  // namespace

Html credentialsForm(const CredentialsBox& box) {
  return html("\n{}\n{}</form>\n", formTag(box.action), boxTable(box));
}

void showCredentialsPage(Page& page, const CredentialsBox& box) {
  // Only the table is written below, since `closeFrame` writes the `</form>` for a form handed
  // over here.
  page.openFrame(Layout::Public, {.form = formTag(box.action)});
  page.write(R"(
<table id="Table1" width="100%" height="300" border="0">
<tr><td align="center">
{}</td></tr>
</table>
)",
             boxTable(box));
  page.closeFrame();
}

Html credentialField(std::string_view name, std::string_view type, const Html& attributes) {
  return input({.name = name, .type = type, .width = 95, .height = 18, .attributes = attributes});
}

}  // namespace vardello
