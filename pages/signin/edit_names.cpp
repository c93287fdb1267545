// edit_config.asp and edit_type.asp: the lists of departments and of document types.
#include "pages/handlers.h"
#include "pages/signin/name_table.h"
#include "platform/text.h"
#include "runtime/numbers.h"
#include "runtime/replies.h"

namespace vardello {
namespace {

// What differs between the two pages that editNames serves. It holds a reference to the list and
// views of texts, so whatever they refer to must outlive the call.
struct NamesPage {
  const NameList& list;
  Url self;
  Html title;
  std::string_view field;
  std::string_view heading;
  bool showsId;
  std::string_view whenEmpty;
  std::string_view whenTaken;
  std::string_view deleteQuestion;
};

void editNames(Page& page, const NamesPage& names) {
  page.conn();
  if (page.ipDenied) Page::endPage();
  page.css();
  page.requireLevel(Level::SuperAdministrator);

  // Only blanks at the end are cut, so a name of nothing but blanks becomes empty and counts as no
  // addition.
  const std::string name = trimEnd(page.request.form(names.field));
  const bool deleting = page.request.query("del") == "yes";
  std::string_view message;
  if (!name.empty() || deleting) {
    // An addition and a deletion in one request share this change and its one commit. A name that
    // is taken only sets the message, so a deletion beside it still goes through.
    auto change = page.beginChange();
    if (!name.empty() && !names.list.add(change, name)) message = names.whenTaken;
    if (deleting) names.list.remove(change, wholeNumber(page.request.query("del_id")));
    change.commit();
  }
  // After a deletion the browser is sent to the plain address, so that a reload does not repeat
  // del=yes. An addition falls through instead and draws the page in the same request, with the
  // typed name still in its field.
  if (deleting) redirect(page, names.self);

  page.head(names.title);
  page.openFrame(Layout::WrappedCentred);
  const NameTable table{
      .action = names.self,
      .heading = names.heading,
      .showsId = names.showsId,
      .whenEmpty = names.whenEmpty,
      .deleteQuestion = names.deleteQuestion,
      .deleteLink = [&](std::int64_t id) { return names.self.with("del_id", id).with("del", "yes"); },
      .fields = input({.name = names.field, .value = name, .width = 150}),
      .message = message};
  // The list is read after the commit, so it already holds a name just added.
  page.write("{}{}", spacer(30), nameTable(table, names.list.all(page.dbConn)));
  page.closeFrame();
}

}  // namespace

void EditDepartments::body() {
  editNames(*this, {.list = kDepartments,
                    .self = Url("edit_config.asp"),
                    .title = "编辑机构",
                    .field = "bumeng",
                    .heading = "部 门",
                    .showsId = false,
                    .whenEmpty = "无任何部门",
                    .whenTaken = "该部门已存在，请换一个！",
                    .deleteQuestion = "确定要删除该机构吗？\n\n删除请按确定，否则取消！"});
}

void EditDocumentTypes::body() {
  editNames(*this, {.list = kDocumentTypes,
                    .self = Url("edit_type.asp"),
                    .title = "编辑类型",
                    .field = "leixing",
                    .heading = "类 型 ",
                    .showsId = true,
                    .whenEmpty = "无任何类型",
                    .whenTaken = "该类型已存在，请换一个！",
                    .deleteQuestion = "确定要删除该类型吗？\n\n删除请按确定，否则取消！"});
}

}  // namespace vardello
