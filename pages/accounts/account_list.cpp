// delete_user.asp: all accounts, each with a link that deletes it.
#include "pages/accounts/account_form.h"
#include "pages/handlers.h"
#include "runtime/numbers.h"
#include "runtime/pager.h"

namespace vardello {
namespace {

constexpr std::int64_t kPageSize = 25;
constexpr Heading kHeadings[] = {{"序号", "5%"},  {"用户名", "15%"}, {"用户类型", "15%"},
                                 {"单位", "30%"}, {"部门", "30%"},   {"删除", "5%"}};

Html accountRow(const Account& account, std::size_t index) {
  return listRow(
      index,
      {html("{}", account.order), html("{}", account.name), html("{}", classLabel(account.accountClass)),
       html("{}", account.unit), html("{}", account.department),
       confirmedLink(Url("dele_user_doing.asp").with("del_id", account.id),
                     "确定要删除该用户吗？\n\n删除请按确定，否则取消！", picture("delete.gif", "删除"))});
}

Html pageLinks(std::int64_t pages) {
  Html links;
  for (std::int64_t number = 1; number <= pages; ++number) {
    links.add("<a href=\"{}\" class=\"bottomcolor\">[{}]</a>\n",
              Url("delete_user.asp").with("pageno", number), number);
  }
  return html(R"(
<table width="850" height="30" border="0" align="center" cellpadding="0" cellspacing="0" class="unnamed14">
<tr><td width="850" bgcolor="#3C8DBC"><div class="unnamed14" align="center">　 {}</div></td></tr>
</table>
)",
              links);
}

}  // namespace

void AccountList::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::SuperAdministrator);

  head("删除用户");
  openFrame(Layout::Wrapped);
  write(R"(
{}<table width="850" height="30" border="0" align="center" cellspacing="1" class="unnamed12">
{})",
        spacer(30), headingRow(kHeadings));

  const std::string wanted = request.query("pageno");
  std::int64_t number = wanted.empty() ? 0 : wholeNumber(wanted);
  if (number == 0) number = 1;
  const std::int64_t pages = Paging::pagesFor(accounts::count(dbConn), kPageSize);
  if (number < 1 || number > pages) throw badValue();

  std::size_t index = 0;
  for (const Account& account : accounts::inOrder(dbConn, {(number - 1) * kPageSize, kPageSize})) {
    write("{}", accountRow(account, index++));
  }
  write("</table>\n{}", pageLinks(pages));
  closeFrame();
}

}  // namespace vardello
