// search_to.asp and search_list_to.asp: what a search has found, for any visitor and beside the menu.
#include "pages/handlers.h"
#include "pages/portal/search_keys.h"
#include "platform/text.h"
#include "runtime/document_table.h"
#include "runtime/replies.h"

namespace vardello {
namespace {

// In the order in which the pager's links carry them.
constexpr std::string_view kCarriedKeys[] = {"btkey", "lxkey", "dwkey", "qskey", "ztkey",
                                             "kskey", "jskey", "smkey", "xskey", "fkkey"};

// What was asked, in two shapes: `conditions` for the query and `listed` for the visitor. A new
// condition has to be entered in both, or the alert will not mention it.
struct Search {
  void list(std::string_view label, std::string_view value) {
    listed += fmt::format("\n\n[×]{}{}", label, value);
  }

  std::string_view kind;
  SearchConditions conditions;
  std::string listed;    // the conditions, as the alert shows them when nothing is found
  bool possible = true;  // false when a key has a value that no document can have
};

Search titleSearch(Page& page, ReplyForm reply) {
  Search search{.kind = "标题搜索", .conditions = {.title = page.request.value("btkey")}};
  // The alert ends the page, so a search that is returned from here has a title.
  if (search.conditions.title.empty()) alertAndBack(page, "标题搜索：请输入[公文名称]关键字！", reply);
  search.list("公文名称：", search.conditions.title);
  return search;
}

// Blank fields set no condition and are not listed. The page ends with an alert when the text
// keys, the choices and both dates are blank.
Search advancedSearch(Page& page, ReplyForm reply) {
  Search search{.kind = "高级搜索"};
  for (const TextKey& key : kTextKeys) {
    // The value is stored in the conditions first, and the reference then names that stored
    // string, not the temporary from the request.
    const std::string& value = search.conditions.*key.condition = page.request.value(key.name);
    if (!value.empty()) search.list(key.label, value);
  }
  for (const FlagKey& key : kFlagKeys) {
    const std::string value = page.request.value(key.name);
    if (value.empty()) continue;
    search.conditions.*key.condition = value == "1";
    // A value such as 2 would leave the condition at false, as if 0 had been sent. Clearing
    // `possible` keeps that condition from being searched with.
    search.possible &= value == "0" || value == "1";
    search.list(key.label, value == "0" ? key.no : value == "1" ? key.yes : "");
  }

  const std::string first = page.request.value("kskey");
  const std::string last = page.request.value("jskey");
  if (search.listed.empty() && first.empty() && last.empty()) {
    alertAndBack(page, "高级搜索：请最少选择或填写一个选项！", reply);
  }
  if (!first.empty() && !last.empty()) {
    const auto from = parseDay(trim(first));
    const auto to = parseDay(trim(last));
    if (from && to) search.conditions.published = {*from, *to};
    // Text that is no date rules the whole search out instead of dropping the range, which would
    // show documents of other days.
    search.possible &= from && to;
    search.list("发文日期：", fmt::format("{} 至 {}", first, last));
  }
  return search;
}

void showFound(Page& page, const Search& search, const std::string& mode, const ListStyle& style,
               ReplyForm reply) {
  // An impossible search skips the query and ends in the same alert as one that found nothing.
  const DocumentList list = search.possible ? lists::found(page.dbConn, search.conditions) : DocumentList();
  if (list.total == 0) {
    alertAndBack(
        page, fmt::format("【 {}：没有找到相关公文！】\n\n[ 下列条件不匹配：]{}", search.kind, search.listed),
        reply);
  }
  // Further pages are reached by links and not by the form, so the mode and the search keys travel
  // in the links and the search runs anew for the page asked for.
  Url::Keys keys = {{"leixing", mode}};
  for (const auto name : kCarriedKeys) keys.emplace_back(name, page.request.value(name));
  showList(page, list, style, keys);
}

// The search is read before the frame opens, so an alert about a blank form comes ahead of the
// frame's markup. The alert for no match comes after it. With a leixing other than bt or gj,
// `search` stays empty and the frame is closed without a list.
void showResults(Page& page, Layout layout, const FrameDetails& frame, const ListStyle& style,
                 ReplyForm reply) {
  page.head("搜索结果");
  const std::string mode = trim(page.request.value("leixing"));
  std::optional<Search> search;
  if (mode == "bt") search = titleSearch(page, reply);
  if (mode == "gj") search = advancedSearch(page, reply);

  page.openFrame(layout, frame);
  if (search) showFound(page, *search, mode, style, reply);
  page.closeFrame();
}

PagerStyle resultsPager(std::string_view pageFile, Html tail) {
  return {.pageFile = pageFile, .totalsLead = "共为您找到 ", .go = GoButton::Go, .tail = std::move(tail)};
}

}  // namespace

void PublicSearchResults::body() {
  conn();
  if (ipDenied) endPage();
  css();
  ListStyle style = publicList(resultsPager("search_to.asp", returnButton("search.asp")));
  style.pageSize = 20;
  style.spaceAbove = 20;
  showResults(*this, Layout::Public, {.headerCell = R"( width="100%")"}, style, ReplyForm::Full);
}

void SignedInSearchResults::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::SignedIn);
  showResults(*this, Layout::TwoRows, {}, signedInList(resultsPager("search_list_to.asp", {})),
              ReplyForm::Short);
}

}  // namespace vardello
