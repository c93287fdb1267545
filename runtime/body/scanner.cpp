/*
 * Cuts tokens off the front of the remaining HTML, which is the only cursor: all progress goes
 * through take(), which shortens it. next() chooses by the characters after "<" whether to read a
 * tag, skip a comment or drop a declaration. Names are checked against the rules during the scan,
 * but values stay raw. Forbidden elements still yield their tags, and the caller has to deal with
 * them.
 */
#include "runtime/body/scanner.h"

#include <algorithm>
#include <utility>

#include "runtime/body/ascii.h"
#include "runtime/body/rules.h"

namespace vardello::bodyfilter {
namespace {

constexpr std::size_t kNowhere = std::string_view::npos;

bool endsName(char c) { return isSpace(c) || c == '/' || c == '>'; }

// Where the first tag or comment starts. Any other "<" is text.
std::size_t findMarkup(std::string_view html) {
  // A "<" as the very last character is text, so a match guarantees one more character, and next()
  // may read rest_[1].
  for (std::size_t at = html.find('<'); at != kNowhere && at + 1 < html.size(); at = html.find('<', at + 1)) {
    const char next = html[at + 1];
    if (isLetter(next) || next == '/' || next == '!' || next == '?') return at;
  }
  return kNowhere;
}

}  // namespace

std::string_view Scanner::take(std::size_t length) {
  const std::string_view taken = rest_.substr(0, length);
  rest_.remove_prefix(taken.size());
  return taken;
}

template <typename Predicate>
std::string_view Scanner::takeWhile(Predicate matches) {
  return take(std::ranges::find_if_not(rest_, matches) - rest_.begin());
}

// Returns what stands before `end`, and drops `end` itself.
std::string_view Scanner::takeThrough(char end) {
  // If `end` is missing, this takes all that is left.
  const std::string_view taken = take(rest_.find(end));
  take(1);
  return taken;
}

std::optional<Token> Scanner::next() {
  while (!rest_.empty()) {
    // Also true for kNowhere, where take() returns the whole rest as text.
    if (const std::size_t markup = findMarkup(rest_); markup > 0) return Token{.text = take(markup)};

    if (rest_.starts_with("<!--")) {
      skipComment();
    } else if (isLetter(rest_[1])) {
      return takeTag(Token::Type::StartTag);
    } else if (rest_.size() > 2 && rest_[1] == '/' && isLetter(rest_[2])) {
      return takeTag(Token::Type::EndTag);
    } else {
      takeThrough('>');  // <!DOCTYPE>, <?xml?>, Word's <![if ...]>
    }
  }
  return std::nullopt;
}

std::optional<Token> Scanner::takeTag(Token::Type type) {
  const bool isStart = type == Token::Type::StartTag;
  take(isStart ? 1 : 2);
  const std::string name = lowerCase(takeWhile([](char c) { return !endsName(c); }));
  Token token{.type = type, .tag = gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size()))};

  for (;;) {
    takeWhile([](char c) { return isSpace(c) || c == '/'; });
    // Input that ends inside a tag yields no token, and next() passes that on as the end of the
    // scan.
    if (rest_.empty()) return std::nullopt;
    if (rest_.front() == '>') break;

    Attribute attribute = takeAttribute();
    // The first of several equal names wins, as in browsers. Attributes of an end tag are read
    // only to get past them.
    if (isStart && allowsAttribute(token.tag, attribute.name) &&
        std::ranges::find(token.attributes, attribute.name, &Attribute::name) == token.attributes.end()) {
      token.attributes.push_back(std::move(attribute));
    }
  }
  take(1);

  // The start tag is still returned, and the end tag found by the skip becomes the next token.
  if (isStart && kindOf(token.tag) == Kind::Forbidden && hidesContent(name)) skipToEndTag(name);
  return token;
}

Attribute Scanner::takeAttribute() {
  Attribute attribute{.name = lowerCase(takeWhile([](char c) { return !endsName(c) && c != '='; }))};
  takeWhile(isSpace);
  if (!rest_.starts_with('=')) return attribute;

  // Taking the "=" also ensures progress where the name is empty, as in "<a =x>".
  take(1);
  takeWhile(isSpace);
  if (rest_.starts_with('"') || rest_.starts_with('\'')) {
    attribute.value = takeThrough(take(1).front());
  } else {
    // A slash belongs to an unquoted value: href=a/b gives "a/b".
    attribute.value = takeWhile([](char c) { return !isSpace(c) && c != '>'; });
  }
  return attribute;
}

void Scanner::skipComment() {
  take(2);  // the dashes stay, because "<!-->" is a whole comment
  while (!rest_.empty()) {
    // A ">" inside the comment only ends a part: "<!-- a > b -->" takes two rounds.
    const std::string_view part = takeThrough('>');
    if (part.ends_with("--") || part.ends_with("--!")) return;
  }
}

// Skips nothing where the end tag is missing: one stray <select> must not cost the rest of the document.
void Scanner::skipToEndTag(const std::string& name) {
  // The rest only gets shorter, so an end tag missing once stays missing.
  if (missingEndTags_.contains(name)) return;
  for (std::size_t at = rest_.find("</"); at != kNowhere; at = rest_.find("</", at + 2)) {
    const std::size_t after = at + 2 + name.size();
    // The name must end here, or "</styles>" would close a <style>.
    if (after < rest_.size() && endsName(rest_[after]) &&
        equalIgnoringCase(rest_.substr(at + 2, name.size()), name)) {
      take(at);
      return;
    }
  }
  missingEndTags_.insert(name);
}

}  // namespace vardello::bodyfilter
