// Print.asp: one document as a bare sheet.
#include "pages/handlers.h"
#include "pages/portal/print_document.js.h"
#include "pages/portal/reading.h"
#include "records/attachments.h"
#include "runtime/controls.h"
#include "runtime/list_text.h"
#include "runtime/numbers.h"

namespace vardello {
namespace {

Html label(std::string_view text) {
  return html(R"(<td width="70" height="30" align="center" class="unnamed143" nowrap>{}</td>)", text);
}

// Gives two cells, so three of these fill the six columns that the title row spans. A single label
// followed by a cell of colspan 5 comes to the same six.
Html labelled(std::string_view text, const auto& value) {
  return html(R"({}<td align="center" class="unnamed142">{}</td>)", label(text), value);
}

Html attachmentRow(const std::optional<std::string>& reference) {
  if (!reference) return {};
  return html("<tr>{}<td colspan=\"5\" class=\"unnamed142\">{}</td></tr>\n", label("公文附件"),
              attachments::shownName(*reference));
}

}  // namespace

void PrintDocument::body() {
  conn();
  if (ipDenied) endPage();
  css();
  // The right to read is settled before head() starts the sheet, so a visitor who is refused gets
  // no part of it.
  const ReadableDocument readable =
      requireRightToRead(*this, documents::summary(dbConn, wholeNumber(request.query("disp_id"))));
  const DocumentSummary& document = readable.summary();

  // The head element is still open after this call: the style and the script go into it, and the
  // markup below closes it.
  head("公文详情[打印]");
  // Paper cannot scroll: a wide table widens the sheet, which the browser then scales, and a picture shrinks.
  write(R"html(
<style>img {{ max-width: 100%; }}</style>
{0}</head>
<body>
<!--startprint-->
<table width="650" border="0" align="center" bgcolor="#ffffff">
<tr><td height="10"></td></tr>
<tr><td>
<table width="630" border="1" bordercolor="#FF0000" align="center" cellpadding="4" style="border-collapse:collapse">
<tr><td colspan="6" height="40" align="center" class="unnamed143b" style="overflow-wrap:anywhere">{1}</td></tr>
<tr>{2}{3}{4}</tr>
<tr>{5}<td colspan="5" height="130" valign="top" class="unnamed142">)html",
        script(embedded::print_document_js), document.title, labelled("公文类型", document.typeName),
        labelled("发文单位", document.sender), labelled("发文日期", FormatDate(document.published, 2)),
        label("公文内容"));
  // The markup before this stops inside the open content cell and the markup after it closes that
  // cell, so the three writes must keep their order.
  writeBody(*this, readable, WideContent::WidensPage);
  // The print link comes after the endprint mark, outside the stretch that the two marks enclose.
  write(R"html(</td></tr>
{0}</table>
</td></tr>
<tr><td height="10"></td></tr>
</table>
<!--endprint-->
{1}<div align="center"><a href="#" onclick="Print();return false;">{2}</a></div>
{1}</body>
</html>
)html",
        attachmentRow(document.attachment), spacer(15), picture("Printb.gif", "打印"));
}

}  // namespace vardello
