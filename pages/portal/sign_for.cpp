// qsto.asp: records that a unit has signed for a document.
#include "pages/handlers.h"
#include "pages/portal/submission.h"
#include "runtime/document_table.h"
#include "runtime/replies.h"

namespace vardello {
namespace {

// The deadline is compared by day, so its last day still counts in full: with a deadline of 10
// May, a form sent at 23:59 that day passes and one sent just after midnight is late. Terms
// without a deadline let the submission pass. A document without a receipt fails as a missing row.
void refuseIfLate(Page& page, const Submission& submission) {
  const auto receipt = receipts::anyOfDocument(page.dbConn, submission.documentId);
  if (!receipt) throw Failure::ofMissingRow();
  const Day today = dayOf(submission.time);
  const auto deadline = receipt->terms.signForDeadline(receipt->published);
  if (!deadline || today <= *deadline) return;
  page.titleLine("用户签收");
  alertAndBack(page, fmt::format("现在日期：[{}] 签收截至日期：[{}]，签收超时！", dateText(today),
                                 dateText(*deadline)));
}

}  // namespace

void SignFor::body() {
  conn();
  if (ipDenied) endPage();

  const Submission submission = postedSubmission(*this, "签收人");
  Transaction transaction(dbConn);
  refuseIfLate(*this, submission);

  head("用户签收");
  write("</head>\n<body>\n");
  const std::string tz = request.query("tz");
  if (tz != "qs" && tz != "qt") {
    write("</body>\n</html>\n");
    return;
  }

  PasswordAttempt attempt(*this, submission.name);
  if (const auto refusal = attempt.refusal()) alertAndBack(*this, *refusal);
  const Outcome outcome = receipts::signFor(transaction, submission);
  // The attempt is settled and the transaction committed before the switch, because its alerts end
  // the page and nothing after them would run. That is also why the cases have no break.
  settle(attempt, outcome);
  transaction.commit();
  const Url back = tz == "qs" ? statusUrl(submission.documentId) : documentUrl(submission.documentId);
  switch (outcome) {
    case Outcome::Recorded: alertAndGo(*this, "您已成功签收本公文！", back);
    case Outcome::AlreadyDone: alertAndGo(*this, "您已签收过本公文，请勿重复签收！", back);
    case Outcome::WrongPassword:
      alertAndBack(*this, "您输入的用户名有权签收本公文，但密码错误，请重新输入密码！");
    default:
      alertAndGo(*this, "您输入的用户名无权签收本公文，请核实本公文签收名单中，有无您的所属单位！", back);
  }
}

}  // namespace vardello
