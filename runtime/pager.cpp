/*
 * Works out which page of a list to show and writes the bar beneath it. A Paging is built first,
 * from the request's text and the number of rows; showpage then draws its links and totals from
 * it. The links and the button for a typed number share one address, in which the page number
 * stands before the keys.
 */
#include "runtime/pager.h"

#include "records/name_lists.h"
#include "runtime/controls.h"
#include "runtime/numbers.h"

namespace vardello {
namespace {

// Each option's value is an address, which the select opens as soon as it changes. The entry for
// all types is never marked as selected; when no type has the chosen name, nothing is marked and
// the browser shows the first entry.
Html typeFilter(const std::vector<ListedName>& types, std::string_view chosen) {
  const auto choice = [](const std::string& key, std::string_view name, bool selected) {
    const Url address = Url("").with("lb", key).with("lx", key.empty() ? "" : "true").with("lxname", name);
    return option(address.text(), name, selected);
  };
  Html options = choice("", "全部类型", false);
  for (const ListedName& type : types) {
    options += choice(std::to_string(type.id), type.name, type.name == chosen);
  }
  // Without the reset, going back would show the type chosen last below the list of another.
  return html(R"html(
<select name="select" id="as" onchange="top.location.href=this.value;this.form.reset()">
{}</select>
)html",
              options);
}

Html goButton(GoButton kind, const Url& withoutNumber) {
  if (kind == GoButton::PostingGoto) return submitButton("cndok", "goto.gif", "转到");
  // The address comes with an empty page number, which the click fills from the box. JavaScript's
  // replace changes only the first match here, so the number has to stand before the keys.
  const Html action =
      html("location.href='{}'.replace('page=','page='+encodeURIComponent(this.form.page.value))",
           ScriptString(withoutNumber));
  return kind == GoButton::Go ? actionButton("go", "go.gif", "转到", action)
                              : actionButton("cndok", "goto.gif", "转到", action);
}

}  // namespace

Paging::Paging(std::string_view wanted, std::int64_t rows, std::int64_t rowsPerPage)
    : total(rows),
      pageSize(rowsPerPage),
      pages(pagesFor(rows, rowsPerPage)),
      current(roundedNumber(wanted, 16).value_or(1)) {
  // 45 rows at 20 a page make 3 pages; asking for page 5 would skip 80 rows, more than 45, and
  // gives page 3.
  const std::int64_t skipped = (current - 1) * pageSize;
  if (skipped > total) current = pages;
  // Has to follow the line above, which sets 0 for an empty list. With 40 rows at 20 a page,
  // asking for page 3 skips exactly 40 and gives page 1, while page 4 gives page 2.
  if (current < 1 || skipped == total) current = 1;
}

Html signInButton() {
  return html("　{}", actionButton("login", "login.gif", "登录", loadAction(Url("admin.asp"))));
}

Html returnButton(std::string_view target) {
  return html("　　{}", actionButton("Return", "Return.gif", "返回", loadAction(Url(target))));
}

void showpage(Page& page, const Paging& paging, const PagerStyle& style, const Url::Keys& keys) {
  const auto address = [&](const std::string& number) {
    return Url(style.pageFile).with("page", number).with(keys);
  };
  const auto step = [&](std::string_view label, std::int64_t target, bool possible) {
    if (!possible) return html("{}", label);
    return html(R"(<a href="{}" class="addcolor">{}</a>)", address(std::to_string(target)), label);
  };

  page.routine("showpage", [&] {
    const bool hasEarlier = paging.current > 1;
    const bool hasLater = paging.current < paging.pages;
    page.write(R"(
<form method="post" action="{}" style="margin:10px 0">
<p align="center" class="unnamed12" style="color:#000080;margin:0">
{} {} {} {} 页次：<b><font color="red">{}</font>/{}</b>页
)",
               style.pageFile, step("首页", 1, hasEarlier), step("上一页", paging.current - 1, hasEarlier),
               step("下一页", paging.current + 1, hasLater), step("尾页", paging.pages, hasLater),
               paging.current, paging.pages);
    if (style.typeFilter) {
      page.write("{}", typeFilter(kDocumentTypes.all(page.dbConn), page.request.query("lxname")));
    }
    if (style.go != GoButton::None) {
      page.write(" {0}<b>{1}</b>{2} <b>{3}</b>{2}/页 {4} {5}", style.totalsLead, paging.total, style.counted,
                 paging.pageSize,
                 input({.name = "page", .width = 28, .height = 19, .attributes = R"( maxlength="10")"}),
                 goButton(style.go, address("")));
    }
    page.write("{}\n</p>\n</form>\n", style.tail);
  });
}

}  // namespace vardello
