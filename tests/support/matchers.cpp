/*
 * Turns a reply's text into values a test can compare, and wraps them in gMock matchers. Pages are
 * searched, not parsed: `takeThrough` eats a view from the front, `between` repeats that for pairs
 * of marks, and the alert and document lists are read from what `between` finds. Markup matchers
 * look for literal text, so they follow the pages' exact spelling and case.
 */
#include "tests/support/matchers.h"

#include "platform/text.h"

namespace vardello::testing {
namespace {

using ReplyMatcher = ::testing::Matcher<const Reply&>;

// Removes everything up to and including `end`, and returns what stood before that.
std::string_view takeThrough(std::string_view& text, std::string_view end) {
  // Without `end` in the text, `before` is all of it, and the `min` keeps the removal within the
  // view, which ends empty.
  const auto before = text.substr(0, text.find(end));
  text.remove_prefix(std::min(text.size(), before.size() + end.size()));
  return before;
}

char32_t referencedCharacter(std::string_view name) {
  static const std::map<std::string_view, char32_t> kNamed = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"nbsp", ' '}};
  return name.starts_with('#') ? static_cast<char32_t>(parseInteger(name.substr(1)).value())
                               : kNamed.at(name);
}

}  // namespace

std::vector<std::string> between(std::string_view text, std::string_view before, std::string_view after) {
  std::vector<std::string> found;
  // `before` must not be empty: an empty string is found even in an empty text, and the loop would
  // not end. A last piece that lacks its `after` runs to the end of the text.
  while (text.find(before) != std::string_view::npos) {
    takeThrough(text, before);
    found.emplace_back(takeThrough(text, after));
  }
  return found;
}

std::string visibleText(const Reply& reply) {
  std::string visible;
  for (std::string_view rest = reply.text; !rest.empty();) {
    char32_t character = takeCharacter(rest);
    if (character == '<') {
      const auto tag = takeThrough(rest, ">");
      if (tag.starts_with("script")) takeThrough(rest, "</script>");
      if (tag.starts_with("style")) takeThrough(rest, "</style>");
      // "a</td><td>b" reads "a b", but "a</b>c" reads "ac".
      if (tag != "/td" && tag != "br") continue;
      character = ' ';
    } else if (character == '&') {
      // The result is not looked at as markup again, so "&lt;" shows as "<" and opens no tag.
      character = referencedCharacter(takeThrough(rest, ";"));
    }
    if (character == '\r' || character == '\n') character = ' ';
    if (character != ' ' || !visible.ends_with(' ')) appendCharacter(visible, character);
  }
  return visible;
}

std::string alertOf(const Reply& reply) {
  auto alerts = between(reply.text, "{window.alert('", "');");
  if (alerts.empty()) alerts = between(reply.text, "<script>alert('", "');");
  if (alerts.empty()) return "";

  std::string message;
  for (std::string_view rest = alerts.front(); !rest.empty();) {
    char32_t character = takeCharacter(rest);
    if (character == '\\' && takeCharacter(rest) == 'n') {
      character = '\n';
    } else if (character == '\\') {
      character = static_cast<char32_t>(parseInteger(rest.substr(0, 4), 16).value());
      rest.remove_prefix(4);
    }
    appendCharacter(message, character);
  }
  return message;
}

std::vector<std::int64_t> listedDocuments(const Reply& reply) {
  std::vector<std::int64_t> ids;
  for (const auto& id : between(reply.text, "href=\"qtdisp.asp?disp_id=", "\"")) {
    ids.push_back(parseInteger(id).value());
  }
  return ids;
}

// A page without an alert counts as an empty message.
ReplyMatcher Alerts(const ::testing::Matcher<std::string>& message) {
  return ::testing::ResultOf(alertOf, message);
}

ReplyMatcher Shows(const std::string& visible) {
  return ::testing::ResultOf(visibleText, HasSubstr(visible));
}

ReplyMatcher HasMarkup(const std::string& markup) {
  return ::testing::Field(&Reply::text, HasSubstr(markup));
}

ReplyMatcher RedirectsTo(const std::string& location) {
  const auto locationOf = [](const Reply& reply) { return reply.header("Location"); };
  return AllOf(::testing::Field(&Reply::status, 302), ::testing::ResultOf(locationOf, location));
}

ReplyMatcher GoesTo(const std::string& target) {
  return HasMarkup("location.href='" + target + "';}</script>");
}

ReplyMatcher GoesBack() {
  return ::testing::AnyOf(HasMarkup("');window.history.go(-1);}</script>"),
                          HasMarkup("');history.back();</Script>"));
}

ReplyMatcher HasErrorLine() { return AllOf(HasMarkup(" Error "), HasMarkup(" Routine : ")); }

}  // namespace vardello::testing
