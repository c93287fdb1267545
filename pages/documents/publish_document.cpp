// add_to.asp: stores a new document, with a receipt for each receiving unit.
#include <algorithm>
#include <set>

#include "pages/documents/posted_document.h"
#include "pages/handlers.h"
#include "platform/text.h"
#include "records/name_lists.h"
#include "runtime/replies.h"

namespace vardello {
namespace {

// The units of the ticked departments, and then those chosen one by one.
std::vector<Account> chosenReceivers(Page& page, const std::string& sender) {
  std::vector<Account> receivers;
  std::set<std::int64_t> chosen;
  const auto choose = [&](const Account& account) {
    if (chosen.insert(account.id).second) receivers.push_back(account);
  };
  const auto chooseNamed = [&](std::string_view unit) {
    const auto account = accounts::withUnit(page.dbConn, trim(unit));
    if (account) choose(*account);
    return account.has_value();
  };

  // The session's count may be gone, or be that of a later form. A ticked department must not be dropped
  // then.
  const auto boxes = std::max<std::int64_t>(page.session.number(key::bumeng_count),
                                            std::ssize(kDepartments.all(page.dbConn)));
  for (std::int64_t box = 1; box <= boxes; ++box) {
    const std::string department = page.request.form(fmt::format("bumeng{}", box));
    if (department.empty()) continue;
    std::ranges::for_each(accounts::possibleReceivers(page.dbConn, sender, department), choose);
  }

  for (const std::string_view value : page.request.values("jieshou")) {
    // A value may list several units. It is tried whole first, so that a unit whose name holds a separator is
    // not mistaken for others.
    if (chooseNamed(value)) continue;
    for (const auto piece : split(value, ", ")) std::ranges::for_each(split(piece, "|"), chooseNamed);
  }
  return receivers;
}

bool isLocalAddress(std::string_view address) {
  const auto firstMark = address.find_first_of(":/?#");
  const bool hasScheme = firstMark != std::string_view::npos && address[firstMark] == ':';
  // A browser ignores blanks and control characters that could hide the "//" of another host.
  const auto isUnsafe = [](unsigned char c) { return c < ' ' || c == 0x7F || c == '\\'; };
  return !address.empty() && !hasScheme && !address.starts_with("//") && !address.starts_with(' ') &&
         std::ranges::none_of(address, isUnsafe);
}

}  // namespace

void PublishDocument::body() {
  conn();
  if (ipDenied) endPage();
  requireLevel(Level::Publisher);
  titleLine("添加公文");

  const std::string markup = request.form("text_all");
  NewDocument document{.text = postedText(*this, trim(request.form("title")), markup, markup.empty()),
                       .options = postedOptions(*this),
                       .needsSignFor = !postedFlag(request, "fs"),
                       .sender = visitor().unit};

  auto change = beginChange();
  if (request.form("userall") == "yes") {
    document.receivers = accounts::possibleReceivers(dbConn, document.sender);
  } else {
    document.receivers = chosenReceivers(*this, document.sender);
    if (document.needsSignFor && document.receivers.empty()) alertAndBack(*this, "请选择接收方！");
  }
  PendingUpload upload(session);
  document.attachment = upload.reference();
  document.published = server.clock.now();
  documents::publish(change, document);
  change.commit();
  upload.consume();

  const std::string back = request.query("back");
  response.redirect(isLocalAddress(back) ? back : "list.asp");
}

}  // namespace vardello
