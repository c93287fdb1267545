// dy.asp: the five first documents, bare, for another site to show in a frame. That site's visitors may come
// from anywhere, so the address gate does not apply.
#include "pages/handlers.h"
#include "pages/portal/embeddable_list.css.h"
#include "runtime/document_table.h"
#include "runtime/list_text.h"

namespace vardello {
namespace {

constexpr std::int64_t kRows = 5;
constexpr std::size_t kTitleCut = 23;

void cssdy(Page& page) { page.write("{}", styleBlock(embedded::embeddable_list_css)); }

Html row(const DocumentSummary& document) {
  return html(R"(
<tr align="left">
<td width="318" align="left" {0}>{1}</td>
<td width="60" align="center" {0}>{2}</td>
<td width="65" align="right" {0}>{3}</td>
<td width="55" align="right" {0}>{4}</td>
</tr>
)",
              Html(R"(background="images/BG_line.gif")"),
              documentLink(document.id, document.title, kTitleCut), cell::state({document}),
              statusLink(document, "#0000FF"), FormatDate(document.published, 13));
}

}  // namespace

void EmbeddableList::body() {
  // Its every link opens a window of its own, so a click in the frame can change nothing.
  response.letOtherSitesFrame();
  connno();
  cssdy(*this);
  head({});
  write("</head>\n<body>\n");

  const auto latest = lists::latest(dbConn, requestedFilter(request)).rows(dbConn, {.limit = kRows});
  if (latest.empty()) {
    write("<br><p align=\"center\" class=\"unnamed143\"> 还 没 有 任 何 公 文</p><br>\n");
  } else {
    write("<table width=\"498\" border=\"0\" align=\"center\" cellspacing=\"1\" class=\"unnamed12\">\n");
    for (const DocumentSummary& document : latest) write("{}", row(document));
    write("</table>\n");
  }
  write("</body>\n</html>\n");
}

}  // namespace vardello
