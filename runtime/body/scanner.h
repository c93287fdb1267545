#pragma once

#include <gumbo.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vardello::bodyfilter {

struct Attribute {
  std::string name;        // in lower case
  std::string_view value;  // as written, character references included
};

struct Token {
  enum class Type { Text, StartTag, EndTag };

  Type type = Type::Text;
  std::string_view text;  // as written, character references included
  GumboTag tag = GUMBO_TAG_UNKNOWN;
  std::vector<Attribute> attributes;  // only allowed names, each once
};

// Splits HTML into text and tags in one pass, skipping comments and the elements whose content is hidden.
// It follows HTML's tokenizer for the sake of the look only: a misreading cannot make the result unsafe.
// Tokens point into the HTML, which must outlive them.
class Scanner {
 public:
  explicit Scanner(std::string_view html) : rest_(html) {}

  // The next token, or nothing at the end.
  std::optional<Token> next();

 private:
  std::optional<Token> takeTag(Token::Type type);
  Attribute takeAttribute();
  void skipComment();
  void skipToEndTag(const std::string& name);

  std::string_view take(std::size_t length);
  template <typename Predicate>
  std::string_view takeWhile(Predicate matches);
  std::string_view takeThrough(char end);

  std::string_view rest_;
  std::set<std::string> missingEndTags_;  // so that the search for each fails only once
};

}  // namespace vardello::bodyfilter
