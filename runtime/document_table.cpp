/*
 * Writes documents as a table with a pager, and makes the cells and links that such a table shows.
 * A style pairs each heading with the function that fills its column, so one loop serves every
 * list. For the latest documents, the request is first turned into a filter and the filter into a
 * list; if that holds anything, the requested page is worked out from its total, and only that
 * slice of rows is fetched and written.
 */
#include "runtime/document_table.h"

#include "runtime/list_text.h"

namespace vardello {
namespace {

// A stored colour is whatever was posted, and anything else could bring rules of its own into the style.
Html colourStyle(std::string_view colour) {
  // Only the long form counts: `#00a200` passes, while `#0a0`, `red` and the empty default give no
  // style at all. The search starts at 1 to pass over the `#`, which is not among the digits.
  const bool isColour = colour.size() == 7 && colour.starts_with('#') &&
                        colour.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string_view::npos;
  return isColour ? html(R"( style="color:{}")", colour) : Html();
}

Html marker(bool applies, std::string_view file, std::string_view meaning) {
  if (!applies) return {};
  return html(R"(<img src="images/{0}" alt="{1}" title="{1}" align="absbottom">)", file, meaning);
}

void showcontent(Page& page, const std::vector<DocumentSummary>& documents, const ListStyle& style) {
  std::vector<Heading> headings;
  for (const Column& column : style.columns) headings.push_back(column.heading);
  page.write(R"(
{}<table width="{}" border="0" align="center" cellspacing="1" style="border-collapse:collapse;">
{})",
             when(style.spaceAbove > 0, spacer(style.spaceAbove)), style.width, headingRow(headings, "bk1"));

  // The day is read once, so that every row judges what is new by the same day, even if midnight
  // passes while the table is written.
  const Day today = page.server.clock.today();
  std::size_t index = 0;
  for (const DocumentSummary& document : documents) {
    std::vector<Html> cells;
    cells.reserve(style.columns.size());
    for (const Column& column : style.columns) {
      cells.push_back(column.cell({document, style.titleCut, today}));
    }
    // The index begins at 0 for each table, so every page of a list starts with the same stripe.
    page.write("{}", listRow(index++, cells, FirstCell::Left));
  }
  page.write("</table>\n");
}

}  // namespace

// The tooltip carries the whole text, because the visible one may be cut.
Html documentLink(std::int64_t id, std::string_view text, std::size_t cutLength, std::string_view colour) {
  return html(R"(<a href="{}" title="{}" target="_blank"{}>{}</a>)", documentUrl(id), text,
              colourStyle(colour), title(text, cutLength));
}

// Where nobody has to sign, a plain span takes the link's place and keeps its colour.
Html statusLink(const DocumentSummary& document, std::string_view colour) {
  if (!document.needsSignFor) return html("<span{}>无需签收</span>", colourStyle(colour));
  return html(R"(<a href="{}" title="查看签收详情" target="_blank"{}>签收详情</a>)", statusUrl(document.id),
              colourStyle(colour));
}

Html cell::plainTitle(const DocumentRow& row) {
  return documentLink(row.document.id, row.document.title, row.titleCut, row.document.titleColour);
}

Html cell::markedTitle(const DocumentRow& row) {
  const DocumentSummary& document = row.document;
  // Days are compared, not hours: a document of today or yesterday (a difference of 0 or 1) is
  // new, and one of two days ago is not. A date still to come gives a negative difference and
  // counts as new.
  const bool isNew = row.today - dayOf(document.published) < std::chrono::days(2);
  return html("{}{} {}{}{}{}{}", marker(document.pinned, "dzd.gif", "本公文已置顶"), plainTitle(row),
              marker(document.attachment.has_value(), "fujian.gif", "本公文含有附件"),
              marker(document.classified, "mi.gif", "本公文涉密"),
              marker(document.limitsSignFor, "qsxs.gif", "本公文已启用签收限时"),
              marker(document.asksFeedback, "fkxs.gif", "本公文已启用公文反馈"),
              marker(isNew, "new.gif", "最新公文"));
}

Html cell::type(const DocumentRow& row) { return html("{}", row.document.typeName); }

Html cell::sender(const DocumentRow& row) { return html("{}", row.document.sender); }

Html cell::time(const DocumentRow& row) {
  return html("<nobr>{}　{}</nobr>", FormatDate(row.document.published, 2), timeText(row.document.published));
}

// Whether signing is needed is tested first, so `complete` decides only for documents that
// somebody must sign.
Html cell::state(const DocumentRow& row) {
  if (!row.document.needsSignFor) return coloured(kGreen, "无需签收");
  return row.document.complete ? coloured(kGreen, "签收完毕") : coloured("#FF0000", "签收中");
}

Html cell::status(const DocumentRow& row) { return statusLink(row.document); }

// The column widths add up to the table's 980, so a change to one calls for a change to another or
// to the total. The page size stays at its default of 10.
ListStyle publicList(PagerStyle pager) {
  return {.width = 980,
          .titleCut = 28,
          .spaceAbove = 10,
          .columns = {{{"公 文 名 称", "470"}, cell::markedTitle},
                      {{"公 文 类 型", "90"}, cell::type},
                      {{"发 文 单 位", "110"}, cell::sender},
                      {{"发 文 时 间", "130"}, cell::time},
                      {{"签 收 状 态", "90"}, cell::state},
                      {{"签 收 情 况", "90"}, cell::status}},
          .pager = std::move(pager)};
}

// The widths add up to 850 here, which is also the width of the content cell that `openFrame`
// writes beside the menu.
ListStyle signedInList(PagerStyle pager) {
  return {.width = 850,
          .titleCut = 22,
          .spaceAbove = 18,
          .columns = {{{"公文名称", "400"}, cell::markedTitle},
                      {{"公文类型", "80"}, cell::type},
                      {{"发文单位", "80"}, cell::sender},
                      {{"发文时间", "130"}, cell::time},
                      {{"签收状态", "80"}, cell::state},
                      {{"签收情况", "80"}, cell::status}},
          .pager = std::move(pager)};
}

// The rows are fetched inside the routine, while the pager after it needs only the numbers in
// `paging`.
void showList(Page& page, const DocumentList& list, const ListStyle& style, const Url::Keys& keys) {
  const Paging paging(page.request.value("page"), list.total, style.pageSize);
  page.routine("showcontent", [&] { showcontent(page, list.rows(page.dbConn, paging.slice()), style); });
  showpage(page, paging, style.pager, keys);
}

// `lb` counts only when `lx` is exactly `true`; otherwise the filter is empty and the list is not
// narrowed by type.
ListFilter requestedFilter(const Request& request) {
  if (request.query("lx") != "true") return {};
  return {.typeKey = request.query("lb")};
}

void showLatest(Page& page, const ListStyle& style, const std::optional<std::string>& sender,
                std::string_view whenEmpty) {
  page.routine("I_init", [&] {
    const Request& request = page.request;
    ListFilter filter = requestedFilter(request);
    filter.sender = sender;
    const DocumentList list = lists::latest(page.dbConn, filter);
    if (list.total > 0) {
      // The parameters are handed on to the pager because each request works out its filter afresh
      // from `lx` and `lb`; without them, another page of the list would no longer be narrowed to
      // the type.
      showList(
          page, list, style,
          {{"lb", request.query("lb")}, {"lx", request.query("lx")}, {"lxname", request.query("lxname")}});
      return;
    }
    page.write(R"html(
<table width="100%" border="0">
<tr><td class="unnamed143" width="100%" height="200" align="center">{}<br><br><a href="javascript:history.back()">{}</a></td></tr>
</table>
)html",
               whenEmpty, picture("fh.gif", "返回"));
  });
}

}  // namespace vardello
