// list_bumeng.asp: all units of one department.
#include "pages/handlers.h"
#include "runtime/controls.h"

namespace vardello {

void DepartmentUnits::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::Publisher);

  head("显示部门详细人员");
  openFrame(Layout::Public);
  const std::string department = request.query("bumeng");
  std::vector<Html> cells;
  for (const Account& account : accounts::inDepartment(dbConn, department)) {
    cells.push_back(html(R"(
<td height="30" width="150" class="bk" bgcolor="#E7F8FF" align="center"><font class="unnamed142">{}</font></td>
)",
                         account.unit));
  }
  // Five cells of width 150 make up the 750 of both tables, so the count given to gridRows, the
  // cell width and the width of the blank cell have to change together. The numbered placeholders
  // let one spacer stand both above and below the tables.
  write(R"(
{0}<table width="750" border="0" align="center">
<tr><td height="30" bgcolor="#A0E4FE" class="bk" align="center"><font class="unnamed143a">{1}详细人员表</font></td></tr>
</table>
<table width="750" border="0" align="center" cellspacing="1">
{2}</table>
{0})",
        spacer(150), department, gridRows(cells, 5, R"(<td width="150"></td>)", "", "unnamed14"));
  closeFrame();
}

}  // namespace vardello
