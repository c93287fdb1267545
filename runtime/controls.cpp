/*
 * Builds the markup that pages are put together from; each function returns its piece for the
 * caller to place, and nothing is kept between calls. Rows are gathered in the order in which they
 * are to stand, and the caller supplies the table around them. The picture buttons share one
 * builder and differ in the script they attach, the reset button being an action button with a
 * fixed script. Some pieces lean on others in the same page: a folded block calls the function
 * that the folding script defines, and a form calls the one that its check defines.
 */
#include "runtime/controls.h"

#include "runtime/folding.js.h"

namespace vardello {
namespace {

// A name given serves as both `id` and `name`; an empty one leaves out both attributes.
// `attributes` follows the style with nothing between them, so it must begin with a blank, as the
// one in `actionButton` does.
Html pictureButton(std::string_view name, std::string_view file, std::string_view label,
                   const Html& attributes) {
  return html(R"(<input type="image"{} src="images/{}" alt="{}" border="0" style="vertical-align:middle"{}>)",
              when(!name.empty(), html(R"( id="{0}" name="{0}")", name)), file, label, attributes);
}

}  // namespace

// A style sheet's parser skips the comment marks around the rules, so they take effect all the
// same.
Html styleBlock(const Html& rules) { return html("<style type=\"text/css\">\n<!--\n{}--></style>", rules); }

Html script(const Html& code) { return html("<script>\n{}</script>\n", code); }

Html spacer(int height) {
  return html(R"(
<table width="100%" border="0" cellpadding="0" cellspacing="0"><tr><td height="{}"></td></tr></table>
)",
              height);
}

Html coloured(std::string_view colour, std::string_view text) {
  return html(R"(<font color="{}">{}</font>)", colour, text);
}

Html headingRow(std::span<const Heading> headings, std::string_view cellClass, std::string_view rowClass) {
  Html row = html("<tr class=\"{}\" bgcolor=\"#A0E4FE\">\n", rowClass);
  for (const Heading& heading : headings) {
    row.add("<td width=\"{}\" height=\"30\" class=\"{}\" align=\"center\">{}</td>\n", heading.width,
            cellClass, heading.label);
  }
  row += "</tr>\n";
  return row;
}

Html listRow(std::size_t index, const std::vector<Html>& cells, FirstCell first) {
  Html row = html("<tr class=\"unnamed12\" bgcolor=\"{}\">\n", stripe(index));
  for (const Html& cell : cells) {
    // The first cell is known by its address, not by its content, so a later cell with the same
    // markup is still centred.
    if (first == FirstCell::Left && &cell == &cells.front()) {
      row.add("<td class=\"bk\" height=\"30\" align=\"left\">&nbsp;{}</td>\n", cell);
    } else {
      row.add("<td class=\"bk\" height=\"30\" align=\"center\">{}</td>\n", cell);
    }
  }
  row += "</tr>\n";
  return row;
}

// With five cells and `perRow` 3, the third cell ends a row and opens the next, and one filler
// brings the count to 6. With six cells the sixth opens a row as well, which gets no filler and
// stays empty. No cells at all give one empty row. `perRow` must not be 0, as the count is divided
// by it.
Html gridRows(std::span<const Html> cells, std::size_t perRow, const Html& filler,
              std::string_view firstRowClass, std::string_view laterRowClass) {
  Html rows = html("<tr{}>\n", when(!firstRowClass.empty(), html(R"( class="{}")", firstRowClass)));
  std::size_t written = 0;
  for (const Html& cell : cells) {
    rows += cell;
    if (++written % perRow == 0) rows.add("</tr>\n<tr class=\"{}\">\n", laterRowClass);
  }
  for (; written % perRow != 0; ++written) rows += filler;
  rows += "</tr>\n";
  return rows;
}

Html picture(std::string_view file, std::string_view label) {
  return html(R"(<img src="images/{}" alt="{}" border="0" align="absmiddle">)", file, label);
}

// The doubled braces in the script are the format's way to write a single one. The restoring of
// the address waits in `setTimeout` because the browser reads `href` only after the handler has
// returned; restored at once, the link would go to the unanswered address.
Html confirmedLink(const Url& target, std::string_view question, const Html& content,
                   std::string_view window) {
  // The link goes where it points once the script returns, and is then given back its own address, so that
  // it asks again the next time, after going back to its page too.
  return html(
      R"html(<a href="{}" data-answered="{}" target="{}" onclick="if(!confirm('{}'))return false;var link=this,unanswered=link.href;link.href=link.dataset.answered;setTimeout(function(){{link.href=unanswered}})">{}</a>)html",
      target.with(kUnansweredField, "first"), target, window, ScriptString(question), content);
}

Html loadAction(const Url& target) { return html("location.href='{}'", ScriptString(target)); }

Html submitButton(std::string_view name, std::string_view file, std::string_view label) {
  return pictureButton(name, file, label, {});
}

// Returning false cancels the click's own effect, which for an image input is to send the form. An
// action that itself returns would skip this.
Html actionButton(std::string_view name, std::string_view file, std::string_view label, const Html& action) {
  return pictureButton(name, file, label, html(R"( onclick="{};return false;")", action));
}

// An inline handler looks names up in the button's form too, so the bare `reset()` is that form's
// own method. The button must therefore stand inside the form that it resets.
Html resetButton(std::string_view name, std::string_view file, std::string_view label) {
  return actionButton(name, file, label, "reset()");
}

// The name is also the id, so two fields of one name in a page would share an id. Width 29 drops
// the padding, while 30 keeps the browser's own.
Html input(const Input& field) {
  // With a browser's own padding, the narrowest fields would cut off their third digit.
  const char* const padding = field.width < 30 ? "padding:0;" : "";
  return html(
      R"(<input type="{0}" name="{1}" id="{1}" value="{2}" style="height:{3}px;width:{4}px;background-color: #F5FCFF; color: {5}; border: 1px solid #5DCEFA;{6}"{7}>)",
      field.type, field.name, field.value, field.height, field.width, field.colour, padding,
      field.attributes);
}

Html hiddenInput(std::string_view name, std::string_view value) {
  return html(R"(<input type="hidden" name="{}" value="{}">)", name, value);
}

Html option(std::string_view value, std::string_view text, bool selected) {
  return html("<option value=\"{}\"{}>{}</option>\n", value, selected ? " selected" : "", text);
}

// Names are compared exactly. If none is equal to `selected`, no option is marked, and a drop-down
// list then shows its first.
Html nameOptions(const std::vector<ListedName>& names, std::string_view selected) {
  Html options;
  for (const ListedName& listed : names) options += option(listed.name, listed.name, listed.name == selected);
  return options;
}

// The shared name makes the two buttons one group, and just one of them starts out checked, so the
// form sends a value even if the user touches neither.
Html yesNoButtons(std::string_view name, bool yes, std::string_view noValue, std::string_view yesValue) {
  const auto button = [&](std::string_view value, bool checked, const Html& label) {
    return html(R"(<label><input type="radio" name="{}" value="{}"{}>{}</label>)", name, value,
                checked ? " checked" : "", label);
  };
  return html("{}&nbsp;{}", button(noValue, !yes, coloured(kRed, "否")),
              button(yesValue, yes, coloured(kGreen, "是")));
}

Html formRows(const std::vector<FormRow>& rows, const Html& submit, const Html& reset,
              const FormMeasures& measures) {
  Html markup;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    markup.add(R"(
<tr class="unnamed142" bgcolor="{}">
<td width="{}" height="30" class="bk" align="right">{}</td>
<td class="bk" align="left">{}</td>
</tr>
)",
               stripe(i), measures.labelWidth, rows[i].label, rows[i].field);
  }
  return markup.add(R"(
<tr class="unnamed12" bgcolor="#ffffff"><td colspan="2" height="{}" class="bk" align="center">{}&nbsp;&nbsp;{}</td></tr>
)",
                    measures.buttonRowHeight, submit, reset);
}

// The checks run in the order given. A positive `longest` chooses the upper test and 0 the lower
// one: 20 gives `length > 20`, while 0 with `shortest` 1 gives `length < 1`.
Html formCheck(std::string_view function, const std::vector<FieldCheck>& checks) {
  Html code = html("function {}(form) {{\n", function);
  for (const FieldCheck& check : checks) {
    const Html failing = check.longest > 0 ? html("> {}", check.longest) : html("< {}", check.shortest);
    code.add("  if (form['{0}'].value.length {1}) {{ alert('{2}'); form['{0}'].focus(); return false; }}\n",
             ScriptString(check.field), failing, ScriptString(check.message));
  }
  // This is appended, not formatted, so its brace is written once, unlike the one that opens the
  // function.
  code += "  return true;\n}\n";
  return script(code);
}

Html foldingScript() { return script(embedded::folding_js); }

// The number ties the bar to its block, as the click finds the block by its id; it must not be
// used twice in a page.
Html foldedBlock(int number, const Html& bar, const Html& content) {
  return html(R"html(
<div id="t{0}" style="cursor:pointer" onclick="m('c{0}')">{1}</div>
<div id="c{0}" style="display:none">
{2}</div>
)html",
              number, bar, content);
}

}  // namespace vardello
