/*
 * Builds lists of documents in two steps: the total is found at once, and a stored function later
 * reads the rows of the page asked for. The browsing lists take their totals from counts kept in
 * `list_lengths` and `unit_totals`, which saves counting the documents. A search instead collects
 * the matching numbers first and then reads summaries for one page at a time. The stored functions
 * hold their conditions by value and receive a Reader at each call, so they can outlive the call
 * that made them.
 */
#include "records/document_lists.h"

#include <algorithm>

namespace vardello::lists {
namespace {

// A FROM clause and its conditions, with the values that they take.
struct Selection {
  // `from` must already contain a WHERE, and the condition must hold exactly one placeholder:
  // values are bound in the order in which the conditions were added.
  void require(const Sql& condition, std::string value) {
    from += " AND " + condition;
    values.push_back(std::move(value));
  }

  Recordset select(Reader db, const Sql& columns, const Sql& order = "", Slice slice = {}) const {
    std::vector<SqlValue> bound(values.begin(), values.end());
    // The placeholders of LIMIT and OFFSET stand last in the statement, so their values must
    // follow those of the conditions.
    bound.insert(bound.end(), {slice.limit, slice.offset});
    return db.queryWith("SELECT " + columns + " FROM " + from + " " + order + " LIMIT ? OFFSET ?", bound);
  }

  Sql from;
  std::vector<std::string> values;
};

// One of the lengths that the table `list_lengths` keeps.
std::int64_t keptLength(Reader db, std::string_view list, const ListFilter& filter = {}) {
  // A filter that is not set is looked up as empty text, and a missing row counts as length 0.
  auto row = db.query("SELECT length FROM list_lengths WHERE list = ? AND 发文者 = ? AND 类别 = ?", list,
                      filter.sender.value_or(""), filter.typeKey.value_or(""));
  return row.next() ? row.number(0) : 0;
}

std::int64_t firstColumn(const Recordset& row) { return row.number(0); }

std::vector<DocumentSummary> summaries(Reader db, std::span<const std::int64_t> ids) {
  std::vector<DocumentSummary> rows;
  // Reads one document per number and so keeps the order of `ids`. If a document has been deleted
  // since its number was read, `summary` fails.
  for (const std::int64_t id : ids) rows.push_back(documents::summary(db, id));
  return rows;
}

// An index must give the order, so that only the documents of the page itself are read.
DocumentList paged(std::int64_t total, Selection selection, Sql order) {
  return {total, [selection = std::move(selection), order = std::move(order)](Reader db, Slice slice) {
            return readAll(selection.select(db, documents::kSummaryColumns, order, slice),
                           documents::readSummary);
          }};
}

}  // namespace

DocumentList latest(Reader db, const ListFilter& filter) {
  // "WHERE 1" holds for every row and gives `require` something to add its AND to.
  Selection selection{"news WHERE 1"};
  if (filter.typeKey) selection.require("类别 = ?", *filter.typeKey);
  if (filter.sender) selection.require("发文者 = ? COLLATE BINARY", *filter.sender);
  // The name has to match the filters that are set, or the total would belong to another list: a
  // sender alone gives "sender", both give "sender and type".
  const char* const list =
      filter.sender ? (filter.typeKey ? "sender and type" : "sender") : (filter.typeKey ? "type" : "all");
  return paged(keptLength(db, list, filter), std::move(selection), "ORDER BY 置顶 DESC, ID DESC");
}

DocumentList stillOpen(Reader db) {
  return paged(keptLength(db, "open"), {"news WHERE 签收状态 = 0"}, "ORDER BY ID DESC");
}

DocumentList waitingFor(Reader db, const std::string& unit) {
  // A unit without a row in `unit_totals` has nothing waiting.
  const auto total = readFirst(db.query("SELECT waiting FROM unit_totals WHERE 单位 = ?", unit), firstColumn);
  return {total.value_or(0), [unit](Reader later, Slice slice) {
            // `Tindrel` is set by `receipts::stopReminding`, which takes a document off this list
            // although its receipt is still unsigned.
            const Selection selection{"qsnews WHERE 签收状态 = 0 AND Tindrel = 0 AND 单位 = ?", {unit}};
            return summaries(
                later, readAll(selection.select(later, "reid", "ORDER BY reid DESC", slice), firstColumn));
          }};
}

DocumentList found(Reader db, const SearchConditions& conditions) {
  Selection selection{"news WHERE 1"};
  const auto requireText = [&](const Sql& column, const std::string& key) {
    if (!key.empty()) selection.require("contains(" + column + ", ?)", key);
  };
  const auto requireFlag = [&](const Sql& column, std::optional<bool> wanted) {
    // Comparing with 0 first makes a stored -1 count as true just as 1 does. `Selection` holds its
    // values as text, so the CAST turns "1" or "0" back into a number.
    if (wanted) selection.require("(" + column + " <> 0) = CAST(? AS INTEGER)", *wanted ? "1" : "0");
  };
  requireText("标题", conditions.title);
  requireText("类型", conditions.typeName);
  requireText("发文者", conditions.sender);
  requireText("接收者", conditions.receiver);
  requireFlag("签收状态", conditions.complete);
  requireFlag("涉密", conditions.classified);
  requireFlag("签收", conditions.limitsSignFor);
  requireFlag("反馈", conditions.asksFeedback);
  if (conditions.published) {
    selection.require("发文日期 >= ?", dateText(conditions.published->first));
    selection.require("发文日期 <= ?", dateText(conditions.published->second));
  }

  // A search has to look at every document, so it does that once and keeps the numbers.
  auto ids = readAll(selection.select(db, "ID", "ORDER BY 发文日期 DESC, ID DESC"), firstColumn);
  const auto total = std::ssize(ids);
  return {total, [ids = std::move(ids)](Reader later, Slice slice) {
            const auto rest = std::span(ids).subspan(slice.offset);
            // The last page may be short: with 25 numbers, offset 20 and limit 10, `rest` holds
            // five and five are read.
            return summaries(later, rest.first(std::min<std::size_t>(slice.limit, rest.size())));
          }};
}

}  // namespace vardello::lists
