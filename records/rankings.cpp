/*
 * Ranks units by the totals kept in `unit_totals`; both rankings share one query and differ only
 * in the two columns they count.
 */
#include "records/rankings.h"

namespace vardello::rankings {
namespace {

std::vector<RankedUnit> ranked(Reader db, const Sql& counts) {
  // `counts` must name its columns `done` and `missing`, since the filter and the order use those
  // names. The unit's name settles full ties.
  return readAll(db.query("SELECT 单位, " + counts +
                          " FROM unit_totals WHERE done + missing > 0 ORDER BY done DESC, missing, 单位"),
                 [](const Recordset& row) {
                   return RankedUnit{row.text(0), row.number(1), row.number(2)};
                 });
}

}  // namespace

std::vector<RankedUnit> bySignFors(Reader db) { return ranked(db, "qsyes AS done, qsno AS missing"); }

std::vector<RankedUnit> byFeedback(Reader db) { return ranked(db, "fkyes AS done, fkno AS missing"); }

}  // namespace vardello::rankings
