/*
 * Turns the receipts of one document into HTML, and in one case into a stored change. Both tables
 * share a frame of seven columns: a unit's row fills it with a name across three columns and four
 * more cells, while the closing rows and the feedback texts span the full seven. Units still open
 * are found by subtracting the done ones from the total, so the two figures add up to the receipts
 * passed in. applyCompletionRule is the one that writes to the database.
 */
#include "pages/portal/receipt_tables.h"

#include <algorithm>

#include "runtime/controls.h"
#include "runtime/list_text.h"

namespace vardello {
namespace {

// `deed` is 签收 or 反馈.
Html table(int width, std::string_view deed, const Html& rows) {
  return html(R"(
<table width="{0}" border="0" align="center" cellspacing="1" class="unnamed12">
<tr bgcolor="#A0E4FE" align="center" height="30">
<td colspan="3" class="unnamed141">{1}单位</td><td class="unnamed141">{1}情况</td><td class="unnamed141">{1}人</td><td class="unnamed141">{1}时间</td><td class="unnamed141">{1}IP</td>
</tr>
{2}</table>
)",
              width, deed, rows);
}

// `done` decides the colour of the unit's name and nothing else. The wording in `state` comes
// ready made, so the caller has to choose both by the same test.
Html unitRow(std::string_view background, const std::string& unit, bool done, const Html& state,
             const Signature& signature) {
  return html(R"(
<tr bgcolor="{}" align="center" height="25"><td colspan="3">{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>
)",
              background, coloured(done ? kGreen : kRed, unit), state, signature.person,
              FormatDate(signature.time, 1), signature.address);
}

Html wideRow(const Html& content) {
  return html(
      "<tr><td colspan=\"7\" height=\"36\" bgcolor=\"#E7F8FF\" align=\"center\" "
      "class=\"unnamed142\">{}</td></tr>\n",
      content);
}

Html bracketed(const auto& value) { return html(R"(<font class="unnamed143">[{}]</font>)", value); }

// A pending text shows as a notice that it is under review, even to the super administrator. A
// unit with a pending but empty text gets no row at all, so one that has sent nothing is not
// announced as under review.
Html feedbackText(const Feedback& feedback, bool forSuperAdministrator) {
  const auto row = [](std::string_view label, const Html& rest) {
    return html(R"(
<tr><td colspan="7" bgcolor="#ffffff" style="padding:6px;white-space:pre-wrap;overflow-wrap:anywhere">{}{}</td></tr>
)",
                coloured(kRed, label), rest);
  };
  switch (feedback.review) {
    case Review::Approved: return row("反馈内容：", html("{}", feedback.text));
    case Review::Screened:
      return row(
          "反馈内容：[审核完毕]此反馈已被管理员屏蔽！",
          when(forSuperAdministrator, html("{}{}", coloured(kRed, "[本内容仅管理员可见]："), feedback.text)));
    case Review::Pending: break;
  }
  return feedback.text.empty() ? Html() : row("反馈内容：[内容]审核中…", {});
}

}  // namespace

Html signForTable(const std::vector<Receipt>& receipts, const SignForTableStyle& style,
                  const std::vector<Html>& lastRows) {
  const Html whenSigned = coloured(kGreen, "已签收");
  Html rows;
  for (std::size_t i = 0; i < receipts.size(); ++i) {
    const Receipt& receipt = receipts[i];
    rows += unitRow(style.stripes[i % 2], receipt.unit, receipt.isSigned,
                    receipt.isSigned ? whenSigned : style.whenUnsigned, receipt.signature);
  }
  for (const Html& content : lastRows) rows += wideRow(content);
  return table(style.width, "签收", rows);
}

// The first receipt's terms and publication time stand for the whole list, so the receipts must
// belong to one document. An empty list, or terms without a deadline, leaves out the dates but not
// the counts: 3 signed of 5 gives 3 and 2, an empty list 0 and 0.
Html signForSummary(const std::vector<Receipt>& receipts, Day today) {
  Html summary;
  if (!receipts.empty()) {
    if (const auto deadline = receipts.front().terms.signForDeadline(receipts.front().published)) {
      summary.add("现在日期：{} 签收截至日期：{} ", bracketed(dateText(today)),
                  bracketed(dateText(*deadline)));
    }
  }
  const auto done = std::ranges::count_if(receipts, &Receipt::isSigned);
  summary.add("已签收单位共{}个,未签收单位共{}个", bracketed(done), bracketed(std::ssize(receipts) - done));
  return summary;
}

// A unit counts as done here when its feedback is on time. Late feedback and missing feedback
// share the red label and the second count.
Html feedbackTable(const std::vector<Receipt>& receipts, Moment now, bool forSuperAdministrator,
                   const Html& lastRow) {
  const Html whenOnTime = coloured(kGreen, "[已反馈 反馈准时]");
  const Html otherwise = coloured(kRed, "[未反馈 反馈超时]");
  Html rows;
  for (std::size_t i = 0; i < receipts.size(); ++i) {
    const Feedback& feedback = receipts[i].feedback;
    // The stripe follows the unit's index, not the table row, so the extra rows with feedback
    // texts do not upset the alternation.
    rows += unitRow(kDocumentStripes[i % 2], receipts[i].unit, feedback.onTime,
                    feedback.onTime ? whenOnTime : otherwise, feedback.signature);
    rows += feedbackText(feedback, forSuperAdministrator);
  }

  const Receipt& first = receipts.front();
  const auto done =
      std::ranges::count_if(receipts, [](const Receipt& receipt) { return receipt.feedback.onTime; });
  const Html summary =
      html("现在时间：{} 反馈截至时间{}：{} [已反馈 反馈准时]单位共{}个,[未反馈 反馈超时]单位共{}个",
           bracketed(dateTimeText(now)), bracketed(fmt::format("发文时间+{}小时", first.terms.feedbackHours)),
           bracketed(dateTimeText(first.terms.feedbackDeadline(first.published))), bracketed(done),
           bracketed(std::ssize(receipts) - done));
  return table(970, "反馈", rows.add("{}{}", wideRow(summary), wideRow(lastRow)));
}

// `document` is not updated, so after a change its `complete` is out of date and the return value
// is what counts. A document that is already complete causes no write. An empty list counts as
// fully signed, because all_of is true for it.
bool applyCompletionRule(Page& page, const DocumentSummary& document, const std::vector<Receipt>& receipts) {
  if (document.complete) return true;
  if (!std::ranges::all_of(receipts, &Receipt::isSigned)) return false;
  Transaction transaction(page.dbConn);
  documents::setComplete(transaction, document.id);
  transaction.commit();
  return true;
}

}  // namespace vardello
