// fksh.asp: approves a feedback, which makes its text public, or screens it.
#include "pages/handlers.h"
#include "platform/text.h"
#include "records/receipts.h"
#include "runtime/numbers.h"
#include "runtime/replies.h"

namespace vardello {

void ReviewFeedback::body() {
  conn();
  if (ipDenied) endPage();
  requireLevel(Level::SuperAdministrator);

  const std::string doing = trim(request.value("doing"));
  const std::int64_t id = wholeNumber(request.value("CZID"));
  auto change = beginChange();
  if (doing == "tg") {
    receipts::approveFeedback(change, id);
  } else if (doing == "pb") {
    receipts::screenFeedback(change, id);
  } else {
    throw badValue();
  }
  change.commit();
  alertAndGo(*this, "操作成功！", Url("fkshlist.asp"));
}

}  // namespace vardello
