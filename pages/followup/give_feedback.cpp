// fk.asp: records a unit's feedback on a document.
#include "pages/handlers.h"
#include "pages/portal/submission.h"
#include "runtime/document_table.h"
#include "runtime/replies.h"

namespace vardello {

void GiveFeedback::body() {
  conn();
  if (ipDenied) endPage();

  head("用户反馈");
  write("</head>\n<body>\n");
  const Submission submission = postedSubmission(*this, "反馈人");
  Transaction transaction(dbConn);
  PasswordAttempt attempt(*this, submission.name);
  if (const auto refusal = attempt.refusal()) alertAndBack(*this, *refusal);
  const Outcome outcome = receipts::giveFeedback(transaction, submission, request.form("反馈内容"));
  settle(attempt, outcome);
  transaction.commit();

  std::string_view message;
  switch (outcome) {
    case Outcome::WrongPassword: alertAndBack(*this, "您输入的用户名有权反馈，但密码错误，请重新输入密码！");
    case Outcome::NotListed:
      message = "您输入的用户名无权反馈，请核实本公文反馈名单中，有无您的所属单位！";
      break;
    case Outcome::AlreadyDone: message = "您已反馈过本公文，请勿重复反馈！"; break;
    case Outcome::NotAsked: message = "本公文不允许反馈，请勿非法反馈！"; break;
    case Outcome::Recorded: message = "您的反馈已经成功记录，请等待审核！"; break;
  }
  alertAndGo(*this, message, documentUrl(submission.documentId), ReplyForm::Short);
}

}  // namespace vardello
