// edit.asp: the form in which a stored document is changed.
#include "pages/documents/document_form.h"
#include "pages/documents/owner_rule.h"
#include "pages/handlers.h"
#include "records/attachments.h"
#include "records/receipts.h"
#include "runtime/body_cache.h"
#include "runtime/numbers.h"

namespace vardello {
namespace {

using namespace document_form;

Html attachmentTable(const DocumentSummary& document) {
  const Url replace = Url("editfj.asp").with("ID", document.id);
  Html present = "无附件";
  Html action = html(R"(<a href="{}" target="_blank">{}</a>)", replace, picture("tjfj.gif", "添加附件"));
  if (const auto& reference = document.attachment) {
    present = html(R"(<a href="{}" target="_blank" title="原公文已含有附件" class="bottomcolor">{}</a>)",
                   Url(*reference), attachments::shownName(*reference));
    action = confirmedLink(replace, "确定要修改附件吗？（确定=删除+上传）\n\n确定修改后，原有附件将被删除！",
                           picture("xgfj.gif", "修改附件"), "_blank");
  }
  // The link has the pale colour of those in the footer, and needs as dark a ground.
  return table(html(R"(
<tr bgcolor="#A0E4FE" class="unnamed143a" align="center">
<td width="33%" height="30" class="bk1">原有附件:</td>
<td width="33%" class="bk1" bgcolor="#1A5CA8">{}</td>
<td width="33%" class="bk1">{}</td>
</tr>
)",
                    present, action));
}

DocumentOptions storedOptions(Reader db, const DocumentSummary& document) {
  if (const auto receipt = receipts::anyOfDocument(db, document.id)) {
    return {document.classified, receipt->terms};
  }
  // Published to nobody, so only the document's own flags were kept.
  return {document.classified,
          {.limitsSignFor = document.limitsSignFor, .asksFeedback = document.asksFeedback}};
}

}  // namespace

void EditForm::body() {
  conn();
  if (ipDenied) endPage();
  css();
  requireLevel(Level::Publisher);
  const Document document = documents::whole(dbConn, wholeNumber(request.value("ID")));
  requireRightToEdit(*this, document);
  // Whoever may change a document may read it; the check stays, so that no body leaves the cache without it.
  const auto readable = vardello::readable(*this, document);
  if (!readable) endPage();

  head("修改公文");
  write("{}", scripts());
  openFrame(Layout::Bare);
  write(R"(
<br>
<form name="form1" id="form1" method="post" action="edit_to.asp">
{}
{})",
        hiddenInput("ID", std::to_string(document.id)),
        table(html("{}{}{}{}", labelledRow("公文所属单位", html("{}", document.sender)),
                   labelledRow("签收方式:", html("{}", document.needsSignFor ? "默认方式" : "无需签收")),
                   typeRow(kDocumentTypes.all(dbConn), &document),
                   titleRow("bt", document.title, document.titleColour))));
  writeEditor(*this, "nr", sharedBody(*this, *readable, BodyForm::FieldText));
  write("{}", attachmentTable(document));
  if (document.needsSignFor) write("{}", optionsTable(storedOptions(dbConn, document)));
  write("{}\n{}</form>\n", hiddenInput("fs", document.needsSignFor ? "0" : "1"),
        buttonTable(submitButton("Submit", "qrxg.gif", "确认修改")));
  closeFrame();
}

}  // namespace vardello
