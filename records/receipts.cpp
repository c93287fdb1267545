/*
 * Reads receipts and records what happens to them: signing, feedback, reminders and review.
 * Signing and feedback first pass one shared check of sign-in name and digest against the receipt,
 * and then run their own step, which decides the outcome. The remaining writers find their receipt
 * by its number. Review is stored in two columns but read as a single state, and the condition for
 * what awaits review has to agree with that reading.
 */
#include "records/receipts.h"

namespace vardello::receipts {
namespace {

// `read` counts these columns from 0, which puts 签收人 at 10 and 反馈人 at 14. A new column belongs at
// the end, or the positions must be changed too.
const Sql kSelect = R"(
    SELECT ID, reid, 单位, 发文日期, 发文时间, 签收超时, 超时时间, 是否反馈, 反馈时限, 签收状态, 签收人, 签收时间, ip,
           反馈状态, 反馈人, 反馈时间, 反馈IP, 反馈内容, 审核屏蔽, 审核状态
    FROM qsnews )";
// The test for text is needed because a receipt without feedback also reads as `Pending`.
const Sql kAwaitingReview = "WHERE 审核状态 = 0 AND 审核屏蔽 = 0 AND 反馈内容 <> ''";

// Takes person, time and address from three neighbouring columns, so each such group must stay
// together and in this order in `kSelect`.
Signature readSignature(const Recordset& row, int first) {
  return {row.text(first), parseMoment(row.view(first + 1)), row.text(first + 2)};
}

Receipt read(const Recordset& row) {
  // Screening outweighs approval: a receipt with a 1 in both columns reads as `Screened`.
  const Review review = row.number(18) == 1   ? Review::Screened
                        : row.number(19) == 1 ? Review::Approved
                                              : Review::Pending;
  return {.id = row.number(0),
          .documentId = row.number(1),
          .unit = row.text(2),
          .published = row.moment(3, 4),
          .terms = {row.number(5) == 1, row.number(6), row.number(7) == 1, row.text(8)},
          .isSigned = row.number(9) == 1,
          .signature = readSignature(row, 10),
          .feedback = {row.number(13) == 1, readSignature(row, 14), row.text(17), review}};
}

// Runs `record` on the receipt of the unit that the submission proves to come from.
template <class Record>
Outcome withProvenReceipt(Reader db, const Submission& submission, Record record) {
  const auto receipt = readFirst(
      db.query(kSelect + "WHERE reid = ? AND 用户名 = ?", submission.documentId, submission.name), read);
  if (!receipt) return Outcome::NotListed;
  // The digest is compared with the receipt's own copy, not with the account, and inside the
  // query, so that `Receipt` need not carry it. BINARY makes upper and lower case differ.
  if (db.number("SELECT 密码 = ? COLLATE BINARY FROM qsnews WHERE ID = ?", submission.digest, receipt->id) ==
      0) {
    return Outcome::WrongPassword;
  }
  return record(*receipt);
}

}  // namespace

Receipt withId(Reader db, std::int64_t id) {
  return read(db.query(kSelect + "WHERE ID = ?", id).requireRow());
}

std::vector<Receipt> ofDocument(Reader db, std::int64_t documentId) {
  return readAll(db.query(kSelect + "WHERE reid = ? ORDER BY 序号, ID", documentId), read);
}

std::optional<Receipt> anyOfDocument(Reader db, std::int64_t documentId) {
  // Without an order it is not fixed which receipt comes back, so this suits only what the
  // receipts of a document share, such as the terms that `documents::setOptions` writes to all of
  // them.
  return readFirst(db.query(kSelect + "WHERE reid = ? LIMIT 1", documentId), read);
}

std::optional<Receipt> ofUnit(Reader db, std::int64_t documentId, std::string_view unit) {
  return readFirst(db.query(kSelect + "WHERE reid = ? AND 单位 = ?", documentId, unit), read);
}

Outcome signFor(Writer db, const Submission& submission) {
  return withProvenReceipt(db, submission, [&](const Receipt& receipt) {
    // The first signature stands: a second attempt returns before the update and leaves person,
    // time and address as they were.
    if (receipt.isSigned) return Outcome::AlreadyDone;
    db.changeOne("UPDATE qsnews SET 签收状态 = 1, 签收人 = ?, 签收时间 = ?, ip = ? WHERE ID = ?",
                 submission.person, dateTimeText(submission.time), submission.address, receipt.id);
    return Outcome::Recorded;
  });
}

Outcome giveFeedback(Writer db, const Submission& submission, std::string_view text) {
  return withProvenReceipt(db, submission, [&](const Receipt& receipt) {
    // Only feedback that came in time is final; late feedback may be replaced. As this test comes
    // first, a unit that answered in time gets `AlreadyDone` even if feedback is no longer asked
    // for.
    if (receipt.feedback.onTime) return Outcome::AlreadyDone;
    if (!receipt.terms.asksFeedback) return Outcome::NotAsked;
    // Feedback at the very moment of the deadline is already late, but it is still stored.
    const bool onTime = submission.time < receipt.terms.feedbackDeadline(receipt.published);
    // An approval was given to the text that is being replaced.
    db.changeOne(R"(
        UPDATE qsnews SET 反馈状态 = ?, 反馈人 = ?, 反馈时间 = ?, 反馈IP = ?, 反馈内容 = ?, 审核状态 = 0
        WHERE ID = ?)",
                 onTime, submission.person, dateTimeText(submission.time), submission.address, text,
                 receipt.id);
    return Outcome::Recorded;
  });
}

// The receipt stays unsigned and can still be signed; it only drops out of `lists::waitingFor`.
void stopReminding(Writer db, std::int64_t id) {
  db.changeOne("UPDATE qsnews SET Tindrel = 1 WHERE ID = ?", id);
}

std::int64_t countAwaitingReview(Reader db) {
  return db.number("SELECT count(*) FROM qsnews " + kAwaitingReview);
}

// Oldest feedback first, with the ID settling equal times so that the pages stay distinct.
std::vector<Receipt> awaitingReview(Reader db, Slice slice) {
  return readAll(db.query(kSelect + kAwaitingReview + " ORDER BY 反馈时间, ID LIMIT ? OFFSET ?", slice.limit,
                          slice.offset),
                 read);
}

// Changes the text alone. Person, time and review state stay, so correcting an approved text does
// not send it back to review.
void correctFeedback(Writer db, std::int64_t id, std::string_view text) {
  db.changeOne("UPDATE qsnews SET 反馈内容 = ? WHERE ID = ?", text, id);
}

void approveFeedback(Writer db, std::int64_t id) {
  db.changeOne("UPDATE qsnews SET 审核状态 = 1 WHERE ID = ?", id);
}

// Leaves 审核状态 as it is, since `read` looks at the screening first; a later approval does not lift
// it.
void screenFeedback(Writer db, std::int64_t id) {
  db.changeOne("UPDATE qsnews SET 审核屏蔽 = 1 WHERE ID = ?", id);
}

}  // namespace vardello::receipts
