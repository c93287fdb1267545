/*
 * Builds the markup that the publishing form and the edit form share. Most functions return a
 * piece of `Html`, which the caller nests: rows go into `table`, and the finished tables are
 * written to the page in order. `writeEditor` is the exception and writes to the page itself,
 * because the body is appended to the response as shared markup between two writes. The field
 * names used here are those that `postedText` and `postedOptions` read back, so a name changed
 * here must change there too.
 */
#include "pages/documents/document_form.h"

#include <algorithm>

#include "pages/documents/document_form.js.h"

namespace vardello::document_form {
namespace {

constexpr std::string_view kTitleColours[] = {"#000000", "#008000", "#000080",
                                              "#800080", "#FF0000", "#0000FF"};
// Also the number of choices in the list: values 0 to 4, shown as 1 to 5 days.
constexpr std::int64_t kMostSignForDays = 5;

// A browser posts only `value`, the name. The key in `value2` is there for scripts and reaches the
// server through the hidden field `LB` of `typeRow`.
Html typeOption(std::string_view name, std::string_view key, bool selected) {
  return html("<option value=\"{0}\" value2=\"{1}\"{2}>{0}</option>\n", name, key,
              selected ? " selected" : "");
}

}  // namespace

Html scripts() { return html("{}{}", kInputFilterScript, script(embedded::document_form_js)); }

Html table(const Html& rows) {
  return html("<table width=\"850\" border=\"0\" cellpadding=\"0\" cellspacing=\"0\">\n{}</table>\n", rows);
}

Html labelledRow(std::string_view label, const Html& content) {
  // With their borders the two cells fill the table exactly; any more would push it past its neighbours.
  return html(R"(
<tr bgcolor="#A0E4FE">
<td width="96" height="30" class="bk1" align="center" nowrap><font class="unnamed143a">{}</font></td>
<td width="750" class="bk1" nowrap><font class="unnamed142">{}</font></td>
</tr>
)",
              label, content);
}

Html typeRow(std::vector<ListedName> types, const Document* chosen) {
  Html options;
  if (chosen == nullptr) {
    // A new document has no type yet. The empty value makes `postedText` ask for one if the author
    // leaves the list alone.
    options = option("", "选择类型");
  } else if (std::ranges::find(types, chosen->typeName, &ListedName::name) == types.end()) {
    // The document's type is no longer in the list. Without this extra entry the browser would
    // preselect the first type, and saving would silently change the document's type.
    options = typeOption(chosen->typeName, chosen->typeKey, true);
  }
  for (const ListedName& type : types) {
    // Compared by name and not by id, just like the search above, so exactly one of the two places
    // marks the stored type.
    options +=
        typeOption(type.name, std::to_string(type.id), chosen != nullptr && type.name == chosen->typeName);
  }
  // Starts with the stored key, so that an edit which leaves the type alone posts the name and the
  // key that belong together.
  return labelledRow("公文类型:", html("<select name=\"LX\">\n{}</select>{}", options,
                                       hiddenInput("LB", chosen != nullptr ? chosen->typeKey : "")));
}

Html titleRow(std::string_view field, std::string_view title, std::string_view colour) {
  Html options = option("", "颜色", colour.empty());
  for (const auto offered : kTitleColours) {
    options.add("<option value=\"{0}\" style=\"background-color:{0}\"{1}></option>\n", offered,
                offered == colour ? " selected" : "");
  }
  // The text box with 695 and the colour list with 55 make up the 750 of the content cell in
  // `labelledRow`.
  return labelledRow("↓内容|标题→",
                     html("{}<select name=\"title_color\" style=\"width:55px\">\n{}</select>",
                          input({.name = field, .value = title, .width = 695, .height = 20}), options));
}

void writeEditor(Page& page, std::string_view field, std::shared_ptr<const SharedMarkup> text) {
  // A browser drops the line break after the opening tag, and so keeps one with which the body begins.
  page.write(R"(<table width="850" border="0" cellpadding="0" cellspacing="0">
<tr><td><textarea name="{0}" id="{0}" style="display:none">
)",
             field);
  // Without a text the field stays empty, as in the form for a new document.
  if (text) page.response.appendShared(std::move(text));
  page.write(
      R"(</textarea><iframe id="{0}" name="{0}" src="{1}" frameborder="0" marginheight="0" marginwidth="0" scrolling="No" height="320" width="100%" style="display:block"></iframe></td></tr>
</table>
)",
      field, Url("Editor/Editor.asp").with("ID", field));
}

Html optionsTable(const DocumentOptions& options) {
  const Terms& terms = options.terms;
  // The blank entry is selected when the stored value has no entry of its own, for example -1 or
  // 5. `postedOptions` then asks for a choice if the time limit is switched on.
  Html days = option("", "", terms.signForDays < 0 || terms.signForDays >= kMostSignForDays);
  for (std::int64_t after = 0; after < kMostSignForDays; ++after) {
    // The value is one less than the label: a stored 2 selects the entry for 3 days.
    days += option(std::to_string(after), fmt::format("{}天", after + 1), after == terms.signForDays);
  }
  return table(html(R"(
<tr bgcolor="#A0E4FE" class="unnamed143a" align="center">
<td width="33%" height="30" class="bk1">是否涉密：{}</td>
<td width="33%" class="bk1" nowrap>是否限时：{} 时限：<select name="qssx">
{}</select></td>
<td width="33%" class="bk1" nowrap>是否反馈：{} 时限:<input type="text" name="fksx" size="2" value="{}"{} style="font-weight:bold;color:#ff0000;text-align:center;background:transparent;border:0;border-bottom:2px solid #ffffff">[小时]</td>
</tr>
)",
                    yesNoButtons("sm", options.classified), yesNoButtons("qsqy", terms.limitsSignFor), days,
                    yesNoButtons("fk", terms.asksFeedback), terms.feedbackHours, kWholeNumberOnly));
}

Html buttonTable(const Html& buttons) {
  return table(html("<tr bgcolor=\"#E7F8FF\"><td height=\"36\" class=\"bk1\" align=\"center\">{}</td></tr>\n",
                    buttons));
}

}  // namespace vardello::document_form
