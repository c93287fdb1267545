/*
 * Turns posted fields into the records that the database layer stores. `postedText` and
 * `postedOptions` end the page at the first field that is missing, so what they return is
 * complete. `PendingUpload` remembers the upload's name when it is constructed, hands out the
 * reference for the change, and clears the session after the commit.
 */
#include "pages/documents/posted_document.h"

#include "platform/text.h"
#include "records/attachments.h"
#include "runtime/numbers.h"
#include "runtime/replies.h"

namespace vardello {

// The caller decides what an empty body is: publishing tests the markup as it came, editing trims
// it first.
DocumentText postedText(Page& page, std::string title, std::string body, bool bodyIsEmpty) {
  DocumentText text{.title = std::move(title),
                    .titleColour = trim(page.request.value("title_color")),
                    .typeName = trim(page.request.value("LX")),
                    .typeKey = trim(page.request.value("LB")),
                    .body = std::move(body)};
  if (text.typeName.empty()) alertAndBack(page, "请选择公文类型！");
  if (text.title.empty()) alertAndBack(page, "请输入公文标题！");
  if (bodyIsEmpty) alertAndBack(page, "请输入公文内容！");
  return text;
}

DocumentOptions postedOptions(Page& page) {
  const Request& request = page.request;
  Terms terms{.limitsSignFor = postedFlag(request, "qsqy"),
              .asksFeedback = postedFlag(request, "fk"),
              .feedbackHours = trim(request.value("fksx"))};
  const std::string days = trim(request.value("qssx"));
  if (terms.limitsSignFor && days.empty()) alertAndBack(page, "您已选择启用签收限时，请选择签收时限！");
  if (terms.asksFeedback && !isDigits(terms.feedbackHours)) {
    alertAndBack(page, "您已选择启用反馈，请输入反馈时限！");
  }

  if (!days.empty()) terms.signForDays = wholeNumber(days);
  // Days must fit 16 bits: 32767 passes, 32768 is refused. Without a posted value the default of
  // `Terms` is checked.
  if (terms.signForDays < 0 || terms.signForDays > std::numeric_limits<std::int16_t>::max()) throw badValue();
  return {.classified = postedFlag(request, "sm"), .terms = terms};
}

bool postedFlag(const Request& request, std::string_view name, SourceLine at) {
  const std::string value = trim(request.value(name));
  // Empty and "0" give false and "1" gives true, while "2" throws. The error carries the caller's
  // line.
  if (!value.empty() && value != "0" && value != "1") throw badValue(at);
  return value == "1";
}

std::optional<std::string> PendingUpload::reference() const { return attachments::referenceTo(name_); }

void PendingUpload::consume() {
  if (session_.text(key::up_file_name) == name_) session_.set(key::up_file_name, std::string());
}

}  // namespace vardello
