// The database fragments and the address gate.
#include "platform/text.h"
#include "records/name_lists.h"
#include "records/switches.h"
#include "runtime/message_box.h"
#include "runtime/page.h"
#include "runtime/window.h"

namespace vardello {

void Page::conn() { connectThroughGate("connI_init", &Page::writeGateBox); }

void Page::connon() { connectThroughGate("connonI_init", &Page::writeGateAlert); }

void Page::connno() {
  checkCodeOn = true;  // and stays so when the switch cannot be read
  routine("connnoI_init", [this] {
    dbConn.open(database_);
    checkCodeOn = switches::isOn(dbConn, Switch::PictureCode);
  });
}

void Page::connectThroughGate(std::string_view routineName, void (Page::*refuse)()) {
  // Without a database there is nothing to guard: the page goes on to fail at its first query.
  if (!dbConn.isOpen() && !routine(routineName, [this] { dbConn.open(database_); })) return;
  if (holds(Level::SuperAdministrator)) return;

  bool admitted = false;  // and stays so when the switch cannot be read
  routine(routineName,
          [&] { admitted = !switches::isOn(dbConn, Switch::AddressGate) || checkip(request.REMOTE_HOST); });
  if (admitted) return;
  (this->*refuse)();
  ipDenied = true;
}

bool Page::checkip(const std::string& address) {
  bool listed = false;
  routine("checkip", [&] {
    const auto groups = split(address, ".");
    if (groups.size() < 3) throw Failure(Failure::kBadValue, "客户端地址不是IPv4地址");
    listed = kAllowedPrefixes.contains(dbConn, fmt::format("{}.{}.{}", groups[0], groups[1], groups[2]));
  });
  return listed;
}

void Page::writeGateBox() {
  css();
  top();
  titleLine("禁止访问！");
  write("{}", messageBox({.cellClass = "bk",
                          .reason = "禁 止 访 问",
                          .explanation = html(R"(
您的IP <font class="unnamed143">[ {} ]</font> 已被禁止访问<br><font color="#000080">请将您的IP发送给管理员，开启您的访问权限！</font>)",
                                              request.REMOTE_HOST),
                          .centred = true,
                          .buttonAction = kCloseWindow}));
  bottom();
}

void Page::writeGateAlert() {
  const ScriptString message(fmt::format(
      "您的IP [ {} ] 已被禁止访问！\n\n请将您的IP发送给管理员，开启您的访问权限！", request.REMOTE_HOST));
  write("<script language=javascript>{{window.alert('{}');{};}}</script>", message, kCloseWindow);
  // Tindrel keeps the window that the alert closes, and shows it again from its icon; it should not come back
  // blank. It loads the status page again at the first poll that the gate lets through.
  css();
  write(R"(
{}
{}
<tr><td height="25" align="center"><img border=0 src=images/cuo.gif style="vertical-align:middle" >&nbsp;禁 止 访 问</td></tr>
<tr><td align="center">您的IP [ {} ] 已被禁止访问<br><br><font color="#000080">请将您的IP发送给管理员，开启您的访问权限！</font></td></tr>
<tr><td height="50" align="center">开启以后，五分钟之内本窗口会自动恢复。</td></tr>
</table>
</body>
)",
        kCompactBody, kCompactBox, request.REMOTE_HOST);
}

}  // namespace vardello
