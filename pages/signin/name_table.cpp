/*
 * Turns a list of names and the caller's texts, fields and link maker into one HTML form. The rows
 * are built first and then set between the headings and the row that adds a name. Where the form
 * and the delete links lead is left to the caller.
 */
#include "pages/signin/name_table.h"

namespace vardello {

Html nameTable(const NameTable& table, const std::vector<ListedName>& names) {
  // The widths add up to the table's 850 either way: 600 + 250, or 80 + 520 + 250 with the ID
  // column.
  std::vector<Heading> headings = {{table.heading, table.showsId ? "520" : "600"}, {"删 除", "250"}};
  if (table.showsId) headings.insert(headings.begin(), {"ID", "80"});
  // Counts the columns before the last: 1 without the ID, 2 with it. The empty row and the adding
  // row span this many, which keeps their last cell under the delete column.
  const auto nameColumns = headings.size() - 1;
  const auto cell = [](const auto& value) {
    return html(R"(<td height="30" class="bk" align="center"><font class="unnamed142">{}</font></td>)",
                value);
  };

  Html rows;
  for (std::size_t i = 0; i < names.size(); ++i) {
    rows.add(
        R"(
<tr class="unnamed14" bgcolor="{}">{}{}<td height="30" class="bk" align="center">{}</td></tr>
)",
        stripe(i), when(table.showsId, cell(names[i].id)), cell(names[i].name),
        confirmedLink(table.deleteLink(names[i].id), table.deleteQuestion, picture("delete.gif", "删除")));
  }
  if (names.empty()) {
    rows.add(R"(
<tr class="unnamed14" bgcolor="#FFFFFF"><td height="30" colspan="{}" class="unnamed143" align="center">{}</td><td>　</td></tr>
)",
             nameColumns, table.whenEmpty);
  }

  return html(R"(
<form name="form1" method="post" action="{}">
<table width="850" height="30" border="0" align="center" cellspacing="1" class="unnamed12">
{}{}<tr class="unnamed14" bgcolor="#A0E4FE">
<td height="30" colspan="{}" class="bk" align="center">{}&nbsp;&nbsp;{}</td>
<td class="bk" align="center">{}</td>
</tr>
</table>
</form>
)",
              table.action, headingRow(headings, "bk", "unnamed143a"), rows, nameColumns, table.fields,
              coloured(kRed, table.message), submitButton("Submit", "zj.gif", "增加"));
}

}  // namespace vardello
