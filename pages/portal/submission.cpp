/*
 * Holds what the two unit forms share, from the tests in the browser to the reading of the posted
 * fields. The field names in the tests are those that postedSubmission reads, so renaming a
 * control means changing both. Once the password has been judged, settle passes the result on to
 * the attempt.
 */
#include "pages/portal/submission.h"

#include "runtime/md5.h"
#include "runtime/numbers.h"

namespace vardello {

// The two length tests together admit names of 2, 3 or 4 characters.
Html signForCheck() {
  return formCheck("form_check", {{"用户名", "请输入用户名！"},
                                  {"密码", "请输入密码！"},
                                  {"签收人", "必须填写签收人！"},
                                  {.field = "签收人", .message = "签收人不能少于2个汉字！", .shortest = 2},
                                  {.field = "签收人", .message = "签收人不能超过4个汉字！", .longest = 4}});
}

Html feedbackCheck() {
  return formCheck("formfk_check", {{"用户名", "请输入用户名！"},
                                    {"密码", "请输入密码！"},
                                    {"反馈内容", "请输入反馈内容！"},
                                    {"反馈人", "必须填写反馈人！"},
                                    {.field = "反馈人", .message = "反馈人不能少于2个汉字！", .shortest = 2},
                                    {.field = "反馈人", .message = "反馈人不能超过4个汉字！", .longest = 4}});
}

Html documentField(std::int64_t documentId) { return hiddenInput("look_id", std::to_string(documentId)); }

Submission postedSubmission(Page& page, std::string_view personField) {
  const Request& request = page.request;
  const auto named = request.formFields.find("look_id");
  // The field wins over the session whenever it is present, even if the session has since moved on
  // to another document.
  return {.documentId = named ? wholeNumber(*named) : page.session.number(key::look_id),
          .name = request.form("用户名"),
          .digest = passwordDigest(request.form("密码")),
          .person = request.form(personField),
          .address = request.REMOTE_HOST,
          .time = page.server.clock.now()};
}

void settle(PasswordAttempt& attempt, Outcome outcome) {
  switch (outcome) {
    case Outcome::NotListed: return attempt.noSuchAccount();
    case Outcome::WrongPassword: return attempt.wrong();
    // Any other outcome, AlreadyDone included, counts as a right password.
    default: return attempt.right();
  }
}

}  // namespace vardello
