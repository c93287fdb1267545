// index.asp: the latest documents, the search bar and the two rankings.
#include "pages/handlers.h"
#include "records/rankings.h"
#include "records/switches.h"
#include "runtime/document_table.h"

namespace vardello {
namespace {

// One ranking on the home page. Its function pointer is called after the switch is found on, so a
// board that is switched off costs no ranking query.
struct Board {
  int number;
  Switch shownBy;
  std::vector<RankedUnit> (*ranking)(Reader);
  int spaceAbove;
  std::string_view caption;
  // The headings of half a table row, since two units stand side by side. Their widths therefore
  // add up to half the table: 100 + 190 + 100 + 100 = 490 for the first board and 50 + 190 + 125 +
  // 125 = 490 for the second, twice 490 being the table's 980.
  std::array<Heading, 4> headings;
};

constexpr Board kBoards[] = {
    {1,
     Switch::SignForRanking,
     rankings::bySignFors,
     20,
     "签 收 排 行 榜 [展开/收缩]",
     {{{"名次", "100"}, {"单位", "190"}, {"已签收", "100"}, {"未签收", "100"}}}},
    {2,
     Switch::FeedbackRanking,
     rankings::byFeedback,
     10,
     "反 馈 排 行 榜 [展开/收缩]",
     {{{"名次", "50"}, {"单位", "190"}, {"已反馈 反馈准时", "125"}, {"未反馈 反馈超时", "125"}}}},
};

Html rankingBoard(const Board& board, const std::vector<RankedUnit>& ranking) {
  std::vector<Heading> twice(board.headings.begin(), board.headings.end());
  twice.insert(twice.end(), board.headings.begin(), board.headings.end());
  std::vector<Html> cells;
  cells.reserve(ranking.size());
  for (const RankedUnit& entry : ranking) {
    // The place is the number of cells built so far plus one, worked out before push_back appends,
    // so the first entry gets 1. Units with equal figures still get successive places, in the
    // order of `ranking`.
    cells.push_back(html("<td height=\"30\" class=\"unnamed143\">{}</td><td>{}</td><td>{}</td><td>{}</td>\n",
                         cells.size() + 1, entry.unit, entry.done, entry.missing));
  }

  const Html bar = html(R"(
<table width="980" border="0" align="center" cellspacing="0"><tr><td height="30" bgcolor="#A0E4FE" class="unnamed142 bk1" align="center">{}</td></tr></table>)",
                        board.caption);
  const Html table = html(R"(
<table width="980" border="0" align="center" cellspacing="1">
{}<tbody bgcolor="#ffffff" align="center">
{}</tbody>
</table>
)",
                          headingRow(twice, "bk1"), gridRows(cells, 2, {}, "unnamed12wu", "unnamed12"));
  return html("{}{}", spacer(board.spaceAbove), foldedBlock(board.number, bar, table));
}

// The address carries leixing=bt and the form carries btkey, which is what search_to.asp needs for
// a title search. The postSearch called on submit is written by Home::body, so the function name
// and the field name have to agree there.
Html searchBar() {
  // The raw string needs its own delimiter: the onsubmit attribute contains a bracket followed by
  // a quotation mark, which would end a plain one.
  return html(R"html(
<table border="0" align="center">
<tr>
<td width="350" class="unnamed142" nowrap><form name="form1" method="post" action="search_to.asp?leixing=bt" target="_self" onsubmit="return postSearch(this)" style="margin:0">
{} 公 文 名 称 {} {}
</form></td>
<td width="80"><a href="search.asp">{}</a></td>
<td width="145"><a href="qsing.asp">{}</a></td>
</tr>
</table>
)html",
              picture("fdj.gif", ""), input({.name = "btkey", .width = 150}),
              submitButton("search", "search.gif", "搜索"), picture("gjss.gif", "高级搜索"),
              picture("qsing.gif", "签收中的公文"));
}

}  // namespace

void Home::body() {
  conn();
  if (ipDenied) endPage();
  css();

  head({});
  openFrame(Layout::Public);
  write("{}", formCheck("postSearch", {{"btkey", "请输入[公文名称]关键字！"}}));
  showLatest(*this, publicList({.pageFile = "qtlist.asp", .typeFilter = true, .tail = signInButton()}));
  write(R"(
{}{}<table width="205" border="0" align="center"><tr><td align="center"><a href="TNDRL.RAR">{}</a></td></tr></table>
{})",
        searchBar(), spacer(20), picture("downtdl.gif", "下载Tindrel"), foldingScript());
  for (const Board& board : kBoards) {
    routine("I_init", [&] {
      // The space above a board is part of rankingBoard, so a hidden board leaves no gap.
      if (switches::isOn(dbConn, board.shownBy)) write("{}", rankingBoard(board, board.ranking(dbConn)));
    });
  }
  write("{}", spacer(10));
  closeFrame();
}

}  // namespace vardello
