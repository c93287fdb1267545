/*
 * Stores documents in `news` and their receipts in `qsnews`. Publishing, changing the options and
 * removing touch both tables, while text, attachment, pin and completion are written to `news`
 * alone. Summaries come from one column list and one positional reader, which the document lists
 * use too, so the two must change together. Access is judged from a summary already read: the
 * owner rule needs no query, and the classified rule asks the receipts only when the owner rule
 * does not settle it.
 */
#include "records/documents.h"

namespace vardello::documents {
namespace {

// What 附件 holds when there is no attachment: one ideographic space, neither null nor empty.
// `stored` and `readSummary` translate between it and `nullopt`, so other code does not meet it.
constexpr std::string_view kNoAttachment = "\u3000";

// The result points into the argument, so it must be used while that optional still lives.
std::string_view stored(const std::optional<std::string>& attachment) {
  return attachment ? std::string_view(*attachment) : kNoAttachment;
}

}  // namespace

// The numbers are positions in `kSummaryColumns`. `publish` writes 签收方式 negated, so a 1 there
// means that nobody needs to sign. In 签收状态 a 0 means open, while `publish` and `setComplete` write
// -1 for complete.
DocumentSummary readSummary(const Recordset& row) {
  return {.id = row.number(0),
          .title = row.text(1),
          .titleColour = row.text(2),
          .typeName = row.text(3),
          .sender = row.text(4),
          .published = row.moment(5, 6),
          .attachment = row.view(7) == kNoAttachment ? std::nullopt : std::optional(row.text(7)),
          .classified = row.number(8) == 1,
          .limitsSignFor = row.number(9) == 1,
          .asksFeedback = row.number(10) == 1,
          .needsSignFor = row.number(11) != 1,
          .complete = row.number(12) != 0,
          .pinned = row.number(13) == 1};
}

DocumentSummary summary(Reader db, std::int64_t id) {
  return readSummary(db.query("SELECT " + kSummaryColumns + " FROM news WHERE ID = ?", id).requireRow());
}

Document whole(Reader db, std::int64_t id) {
  // The summary takes positions 0 to 13, so the added columns start at 14. Another column in
  // `kSummaryColumns` would shift the three numbers below.
  auto row = db.query("SELECT " + kSummaryColumns + ", 类别, 接收者, 内容 FROM news WHERE ID = ?", id);
  row.requireRow();
  return {readSummary(row), row.text(14), row.text(15), row.text(16)};
}

std::optional<BodyVersion> bodyVersion(Reader db, std::int64_t id) {
  return db.storedDigest("news", "内容", id);
}

std::string body(Reader db, std::int64_t id) {
  return db.query("SELECT 内容 FROM news WHERE ID = ?", id).requireRow().text(0);
}

std::string receiverList(Reader db, std::int64_t id) {
  return db.query("SELECT 接收者 FROM news WHERE ID = ?", id).requireRow().text(0);
}

std::vector<DocumentSummary> naming(Reader db, std::string_view attachment) {
  return readAll(db.query("SELECT " + kSummaryColumns + " FROM news WHERE 附件 = ?", attachment),
                 readSummary);
}

bool mayRead(Reader db, const DocumentSummary& document, const Visitor& visitor) {
  if (!document.classified) return true;
  // `mayChange` does not look at `signedIn`, so this test has to come before it.
  if (!visitor.signedIn) return false;
  // The receipts name the same units as the receiver list, but cannot be misread when a name holds "|".
  return mayChange(document, visitor) ||
         db.query("SELECT 1 FROM qsnews WHERE reid = ? AND 单位 = ? COLLATE BINARY", document.id,
                  visitor.unit)
             .next();
}

bool mayChange(const DocumentSummary& document, const Visitor& visitor) {
  return visitor.superAdministrator || visitor.unit == document.sender;
}

std::int64_t publish(Writer db, const NewDocument& document) {
  const DocumentText& text = document.text;
  const Terms& terms = document.options.terms;
  const std::string date = dateText(document.published);
  const std::string time = timeText(document.published);
  std::string receiverList;
  // Units A and B give "A|B|"; without receivers the text stays empty.
  for (const Account& receiver : document.receivers) receiverList += receiver.unit + '|';

  // A document that nobody needs to sign for is stored as complete from the start, with -1;
  // otherwise it begins open, with 0. The pin is not set here and takes the column's default.
  db.execute(R"(
      INSERT INTO news (标题, 标题颜色, 类型, 类别, 内容, 涉密, 签收, 反馈, 签收方式, 签收状态,
                        发文日期, 发文时间, 发文者, 接收者, 附件)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))",
             text.title, text.titleColour, text.typeName, text.typeKey, text.body,
             document.options.classified, terms.limitsSignFor, terms.asksFeedback, !document.needsSignFor,
             document.needsSignFor ? 0 : -1, date, time, document.sender, receiverList,
             stored(document.attachment));
  // Taken before the receipts go in, because they are inserts of their own and need this number as
  // their `reid`.
  const std::int64_t id = db.insertedId();

  for (const Account& receiver : document.receivers) {
    // The account's unit, sign-in name, digest and order are copied as they stand now. A later
    // change of the order does not reach the receipt, and a new digest does so through
    // `accounts::setPassword`.
    db.changeOne(R"(
        INSERT INTO qsnews (单位, 用户名, 密码, 序号, reid, 发文日期, 发文时间, 签收超时, 超时时间, 是否反馈, 反馈时限)
        SELECT 单位, 用户名, 密码, 序号, ?, ?, ?, ?, ?, ?, ? FROM user WHERE id = ?)",
                 id, date, time, terms.limitsSignFor, terms.signForDays, terms.asksFeedback,
                 terms.feedbackHours, receiver.id);
  }
  return id;
}

void setText(Writer db, std::int64_t id, const DocumentText& text) {
  db.execute("UPDATE news SET 标题 = ?, 标题颜色 = ?, 类型 = ?, 类别 = ?, 内容 = ? WHERE ID = ?", text.title,
             text.titleColour, text.typeName, text.typeKey, text.body, id);
}

// The terms are kept twice: `news` has the yes-or-no flags that summaries show, and each receipt
// has the full terms, from which its feedback deadline is worked out. Writing only one table would
// make them disagree.
void setOptions(Writer db, std::int64_t id, const DocumentOptions& options) {
  const Terms& terms = options.terms;
  db.execute("UPDATE news SET 涉密 = ?, 签收 = ?, 反馈 = ? WHERE ID = ?", options.classified,
             terms.limitsSignFor, terms.asksFeedback, id);
  db.execute("UPDATE qsnews SET 签收超时 = ?, 超时时间 = ?, 是否反馈 = ?, 反馈时限 = ? WHERE reid = ?",
             terms.limitsSignFor, terms.signForDays, terms.asksFeedback, terms.feedbackHours, id);
}

void setAttachment(Writer db, std::int64_t id, const std::optional<std::string>& attachment) {
  db.execute("UPDATE news SET 附件 = ? WHERE ID = ?", stored(attachment), id);
}

void setPinned(Writer db, std::int64_t id, bool pinned) {
  db.execute("UPDATE news SET 置顶 = ? WHERE ID = ?", pinned, id);
}

void setComplete(Writer db, std::int64_t id) { db.execute("UPDATE news SET 签收状态 = -1 WHERE ID = ?", id); }

// The attachment's file is not touched here; `attachments::commitAndDiscard` deletes it along with
// the commit.
void remove(Writer db, std::int64_t id) {
  db.execute("DELETE FROM news WHERE ID = ?", id);
  db.execute("DELETE FROM qsnews WHERE reid = ?", id);
}

}  // namespace vardello::documents
