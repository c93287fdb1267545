// The small pieces of markup that pages are made of. Pictures are named by their file in `images/`; their
// label is what a browser reads out, or shows in their place.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "records/name_lists.h"
#include "runtime/html.h"

namespace vardello {

constexpr std::string_view kGreen = "#00a200";
constexpr std::string_view kRed = "#ff0000";

Html styleBlock(const Html& rules);
Html script(const Html& code);
Html spacer(int height);
Html coloured(std::string_view colour, std::string_view text);

// The background of a list's row, counted from 0.
inline std::string_view stripe(std::size_t row) { return row % 2 == 0 ? "#E7F8FF" : "#ffffff"; }

struct Heading {
  std::string_view label;
  std::string_view width;
};

// The row that heads a list.
Html headingRow(std::span<const Heading> headings, std::string_view cellClass = "bk",
                std::string_view rowClass = "unnamed14");

enum class FirstCell { Centred, Left };

// A row of a list, counted from 0. Its cells are centred.
Html listRow(std::size_t index, const std::vector<Html>& cells, FirstCell first = FirstCell::Centred);

// Cells laid out `perRow` to a row, the last row filled up with `filler`.
Html gridRows(std::span<const Html> cells, std::size_t perRow, const Html& filler,
              std::string_view firstRowClass, std::string_view laterRowClass);

Html picture(std::string_view file, std::string_view label);

// A link that is followed only when the user answers the question with OK. Its own address says that the
// question is still to be asked, which a change refuses (`Page::beginChange`); only its script, once the user
// has answered, goes to `target` itself. So the link opened in a new tab, with the middle button or from the
// browser's menu, changes nothing.
Html confirmedLink(const Url& target, std::string_view question, const Html& content,
                   std::string_view window = "_self");

// The field by which a link's address says that its question is still to be asked.
inline constexpr std::string_view kUnansweredField = "ask";

// For a button: the script that loads a page.
Html loadAction(const Url& target);

Html submitButton(std::string_view name, std::string_view file, std::string_view label);

// A picture button that runs a script and does not send its form. Its name may be empty.
Html actionButton(std::string_view name, std::string_view file, std::string_view label, const Html& action);
Html resetButton(std::string_view name, std::string_view file, std::string_view label);

struct Input {
  std::string_view name;
  std::string_view value;
  std::string_view type = "text";
  int width = 120;
  int height = 22;
  std::string_view colour = "#000000";
  Html attributes;  // further ones, each with a blank before it
};

Html input(const Input& field);
Html hiddenInput(std::string_view name, std::string_view value);

// Attributes that restrict what can be typed into a field. The page must also write `kInputFilterScript`.
inline const Html kWholeNumberOnly = R"( data-filter="number" inputmode="numeric")";
inline const Html kDigitsOnly = R"( data-filter="digits" inputmode="numeric")";
inline const Html kChineseOnly = R"( data-filter="chinese")";
inline const Html kInputFilterScript = "<script src=\"images/filters.js\"></script>\n";

Html option(std::string_view value, std::string_view text, bool selected = false);

// An option for each name, with the name as its value.
Html nameOptions(const std::vector<ListedName>& names, std::string_view selected = {});

// The radio buttons 否 and 是, with the two values that they send.
Html yesNoButtons(std::string_view name, bool yes, std::string_view noValue = "0",
                  std::string_view yesValue = "1");

struct FormRow {
  std::string_view label;
  Html field;
};

struct FormMeasures {
  std::string_view labelWidth = "50%";
  int buttonRowHeight = 40;
};

// The rows of a two-column form, and beneath them its buttons.
Html formRows(const std::vector<FormRow>& rows, const Html& submit, const Html& reset,
              const FormMeasures& measures = {});

// One test of a form in the browser: the field must be from `shortest` to `longest` characters long.
struct FieldCheck {
  std::string_view field;
  std::string_view message;
  int shortest = 1;
  int longest = 0;  // no limit
};

// A script that defines `function`, for `onsubmit="return function(this)"`. The first test that fails shows
// its message, puts the focus in its field and keeps the form from being sent.
Html formCheck(std::string_view function, const std::vector<FieldCheck>& checks);

// A script that defines `m(id)`, which shows a hidden block and hides a shown one.
Html foldingScript();

// A bar `t1`, `t2`, ... whose click unfolds the block `c1`, `c2`, ... beneath it.
Html foldedBlock(int number, const Html& bar, const Html& content);

}  // namespace vardello
