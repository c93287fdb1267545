// config.asp: the four switches, and the address prefixes that the gate admits.
#include <algorithm>

#include "pages/handlers.h"
#include "pages/signin/name_table.h"
#include "platform/text.h"
#include "records/switches.h"
#include "runtime/numbers.h"
#include "runtime/replies.h"

namespace vardello {
namespace {

const Url kSelf("config.asp");

struct SwitchField {
  Switch which;
  std::string_view field;
  std::string_view label;
};

// switchForm draws its buttons from this table and saveSwitches reads the request by it, so the
// field names of the two cannot drift apart.
constexpr SwitchField kSwitches[] = {{Switch::PictureCode, "yzm", "启用验证码："},
                                     {Switch::AddressGate, "fw", "启用IP限制："},
                                     {Switch::SignForRanking, "qs", "启用签收排行榜："},
                                     {Switch::FeedbackRanking, "fk", "启用反馈排行榜："}};

constexpr std::string_view kGroupFields[] = {"ayxip", "byxip", "cyxip"};

// Each switch must come with the request as True or False, blanks around it aside. The commit
// stands after the loop, so a missing or odd value in the last field throws before the earlier
// ones are committed.
[[noreturn]] void saveSwitches(Page& page) {
  auto change = page.beginChange();
  for (const SwitchField& entry : kSwitches) {
    const std::string value = trim(page.request.value(entry.field));
    if (value != "True" && value != "False") throw badValue();
    switches::set(change, entry.which, value == "True");
  }
  change.commit();
  redirect(page, kSelf);
}

// Ends the page, or returns why the prefix was refused.
std::string_view addPrefix(Page& page) {
  std::vector<std::string> groups;
  for (const auto field : kGroupFields) groups.push_back(trimEnd(page.request.form(field)));
  if (std::ranges::any_of(groups, &std::string::empty)) return "IP规则错误，请完整填写IP！";

  std::vector<double> numbers;
  for (const auto& group : groups) {
    // Text that is no number raises an error, whereas an empty group or a number above 255 comes
    // back as a message for the form.
    const auto number = decimalNumber(group);
    if (!number) throw badValue();
    numbers.push_back(*number);
  }
  // Only the first group may not be 0: 10.0.0 passes, 0.10.1 does not, and 10.256.1 fails on its
  // largest group.
  if (numbers.front() == 0 || std::ranges::max(numbers) > 255) {
    return "IP规则错误，第1组数字不能为0 并 每组数字不能大于255！";
  }

  // The groups are joined as typed, so 10, 1 and 2 are stored as 10.1.2. A prefix that is already
  // listed returns before the commit.
  auto change = page.beginChange();
  if (!kAllowedPrefixes.add(change, fmt::to_string(fmt::join(groups, ".")))) return "该IP段已存在！";
  change.commit();
  redirect(page, kSelf);
}

[[noreturn]] void deletePrefix(Page& page) {
  auto change = page.beginChange();
  kAllowedPrefixes.remove(change, wholeNumber(page.request.value("del_id")));
  change.commit();
  redirect(page, kSelf);
}

Html switchForm(Reader db) {
  Html buttons;
  for (const SwitchField& entry : kSwitches) {
    buttons.add("{}{}&nbsp;&nbsp;\n", entry.label,
                yesNoButtons(entry.field, switches::isOn(db, entry.which), "False", "True"));
  }
  return html(R"(
<form name="form1" method="post" action="config.asp?qj=yes">
<table width="850" height="30" border="0" cellpadding="0" cellspacing="0">
<tr><td>&nbsp;</td></tr>
<tr class="unnamed14" bgcolor="#A0E4FE"><td height="40" width="850" class="bk" align="center">
<font class="unnamed142">{}</font>{}
</td></tr>
</table>
</form>
)",
              buttons, submitButton("Submit", "qrxg.gif", "确认修改"));
}

// The fields are filled again from the request, so a refused prefix stays there to be corrected.
Html prefixForm(Page& page, std::string_view message) {
  Html fields = kInputFilterScript;
  for (const auto field : kGroupFields) {
    if (field != kGroupFields[0]) fields += ".";
    fields += input({.name = field,
                     .value = trimEnd(page.request.form(field)),
                     .width = 25,
                     .height = 18,
                     .colour = "#000080",
                     .attributes = html(R"( maxlength="3" autocomplete="off"{})", kDigitsOnly)});
  }
  // The marks in these addresses are the ones that SiteSettings::body tells apart: fwip=yes adds,
  // fwip=no deletes the prefix named by del_id. The unset showsId keeps its default of false, so
  // there is no ID column.
  return nameTable({.action = kSelf.with("fwip", "yes"),
                    .heading = "允 许 访 问 IP 段",
                    .whenEmpty = "无任何IP段",
                    .deleteQuestion = "确定要删除该IP段吗？\n\n删除请按确定，否则取消！",
                    .deleteLink = [](std::int64_t id) { return kSelf.with("del_id", id).with("fwip", "no"); },
                    .fields = fields,
                    .message = message},
                   kAllowedPrefixes.all(page.dbConn));
}

}  // namespace

void SiteSettings::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::SuperAdministrator);

  // Saving the switches and deleting a prefix both end in a redirect and do not return, so a
  // request carries out one action at most, and qj wins over fwip.
  if (trim(request.value("qj")) == "yes") saveSwitches(*this);
  const std::string fwip = trim(request.value("fwip"));
  if (fwip == "no") deletePrefix(*this);
  // addPrefix comes back only with a refusal, whose text is a literal and so outlives the view.
  const std::string_view message = fwip == "yes" ? addPrefix(*this) : "";

  head("全局配置");
  openFrame(Layout::WrappedCentred);
  write("{}", switchForm(dbConn));
  if (switches::isOn(dbConn, Switch::AddressGate)) write("{}", prefixForm(*this, message));
  closeFrame();
}

}  // namespace vardello
