// search.asp and search_list.asp: the search forms, for any visitor and beside the menu.
#include "pages/handlers.h"
#include "pages/portal/search_keys.h"
#include "runtime/controls.h"

namespace vardello {
namespace {

// `mode` becomes the hidden leixing field, by which the results page picks the kind of search: bt
// for the title, gj for the advanced one. It also keeps the two form names on the page apart.
Html searchForm(std::string_view resultsPage, std::string_view mode, std::string_view caption,
                const std::vector<FormRow>& rows) {
  return html(
      R"(
<form name="form_{1}" method="post" action="{0}">
<input type="hidden" name="leixing" value="{1}">
<table width="600" border="0" align="center" cellspacing="1">
<tr bgcolor="#A0E4FE" class="unnamed143a"><td colspan="2" height="30" class="bk" align="center">{2}</td></tr>
{3}</table>
</form>
)",
      resultsPage, mode, caption,
      formRows(rows, submitButton("", "search.gif", "搜索"), resetButton("", "cz.gif", "重置"),
               {.labelWidth = "30%"}));
}

// The entry for no restriction has an empty value, which the results page reads as a condition not
// set.
Html choice(std::string_view name, const Html& options) {
  return html("<select name=\"{}\">\n{}{}</select>", name, option("", "不限"), options);
}

std::vector<FormRow> advancedRows(const std::vector<ListedName>& types) {
  std::vector<FormRow> rows;
  for (const TextKey& key : kTextKeys) {
    // The document type is recognised by the condition it fills rather than by its field name. It
    // gets a list of the known types, the other keys a text field.
    const bool isType = key.condition == &SearchConditions::typeName;
    rows.push_back(
        {key.label, isType ? choice(key.name, nameOptions(types)) : input({.name = key.name, .width = 290})});
  }
  for (const FlagKey& key : kFlagKeys) {
    // The values 0 and 1 are the two that the results page accepts. For ztkey, 0 sends 签收中 and 1
    // sends 签收完毕.
    rows.push_back({key.label, choice(key.name, html("{}{}", option("0", key.no), option("1", key.yes)))});
  }
  const auto date = [](std::string_view name) { return input({.name = name, .type = "date", .width = 135}); };
  rows.push_back({"发文日期：", html("{} 至 {}", date("kskey"), date("jskey"))});
  return rows;
}

// Needs conn() to have run, since the document types for the list are read through dbConn.
void showSearchForms(Page& page, Layout layout, std::string_view resultsPage) {
  page.head("高级搜索");
  page.openFrame(layout);
  page.write(
      "{}{}{}", spacer(18),
      searchForm(resultsPage, "bt", "标 题 搜 索", {{"公文名称：", input({.name = "btkey", .width = 290})}}),
      searchForm(resultsPage, "gj", "高 级 搜 索", advancedRows(kDocumentTypes.all(page.dbConn))));
  page.closeFrame();
}

}  // namespace

void PublicSearchForm::body() {
  conn();
  if (ipDenied) endPage();
  css();
  showSearchForms(*this, Layout::Public, "search_to.asp");
}

void SignedInSearchForm::body() {
  conn();
  if (ipDenied) endPage();
  css();
  // Comes before showSearchForms writes anything, so a visitor below this level does not get the
  // forms.
  requireLevel(Level::SignedIn);
  showSearchForms(*this, Layout::Bare, "search_list_to.asp");
}

}  // namespace vardello
