// qs.asp: the form in which a unit signs for a document, on a page of its own.
#include "pages/handlers.h"
#include "pages/portal/submission.h"
#include "runtime/credentials_box.h"
#include "runtime/numbers.h"

namespace vardello {

void SignForForm::body() {
  css();
  head("用户签收", Tags::Capitals);
  // A missing look_id counts as 0, while one that cannot be read as a number ends in badValue
  // before the form is written.
  const auto id = roundedNumber(request.queryFields.find("look_id").value_or("0"), 32);
  if (!id) throw badValue();
  // The fallback for a posted form without a look_id field. The hidden field below takes
  // precedence over it, so opening a second document does not redirect this form.
  session.set(key::look_id, *id);

  write("{}{}", signForCheck(), kInputFilterScript);
  showCredentialsPage(*this,
                      {.action = Url("qsto.asp").with("tz", "qs"),
                       .heading = html("{}{}", picture("qs.jpg", "用户签收"), documentField(*id)),
                       .rows = {html("用户名：{}", credentialField("用户名")),
                                html("密&nbsp;&nbsp;码：{}", credentialField("密码", "password")),
                                html("签收人：{}", credentialField("签收人", "text", kChineseOnly))},
                       .submit = submitButton("btnEnter", "aqs.gif", "签收"),
                       .secondButton = actionButton("", "atc.gif", "退出", loadAction(Url("index.asp")))});
}

}  // namespace vardello
