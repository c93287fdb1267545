// Markup that is safe by default. Markup can only come from a literal; every value put into it is encoded,
// unless its type says that it is markup, an address or the content of a script string.
#pragma once

#include <fmt/format.h>

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/response.h"

namespace vardello {

class Html;

// An address of this site. Its values are escaped as a browser would escape them in a GBK form.
class Url {
 public:
  using Keys = std::vector<std::pair<std::string_view, std::string>>;

  // A path, in which everything but "/" is escaped as a value would be.
  explicit Url(std::string_view path);

  Url with(std::string_view name, std::string_view value) const;
  Url with(std::string_view name, std::int64_t value) const { return with(name, std::to_string(value)); }
  Url with(const Keys& keys) const;

  const std::string& text() const { return text_; }

 private:
  void add(std::string_view name, std::string_view value);

  std::string text_;
};

// What stands between the quotes of a script's string, in a script element as well as in an attribute.
class ScriptString {
 public:
  explicit ScriptString(std::string_view text);
  explicit ScriptString(const Url& url) : ScriptString(url.text()) {}

  const std::string& escaped() const { return escaped_; }

 private:
  std::string escaped_;
};

namespace markup {

template <class Type>
concept Number = std::integral<Type> && sizeof(Type) > 1;

// Text with its special characters replaced by entities. Most has none, and is then only viewed.
class Text {
 public:
  explicit Text(std::string_view text);
  operator fmt::string_view() const { return replaced_.empty() ? given_ : std::string_view(replaced_); }

 private:
  std::string_view given_;
  std::string replaced_;
};

inline Text encoded(std::string_view text) { return Text(text); }
inline Text encoded(const char* text) { return Text(text); }
inline Text encoded(const Url& url) { return Text(url.text()); }
inline std::string_view encoded(const ScriptString& string) { return string.escaped(); }
std::string_view encoded(const Html& html);
auto encoded(Number auto number) { return number; }

// What {fmt} is given for a value: a number, or a view of what `encoded` returns.
template <class Value>
using Argument = std::conditional_t<Number<Value>, Value, fmt::string_view>;

// A literal with a "{}" for each value, checked at compile time.
template <class... Values>
using Pattern = fmt::format_string<Argument<Values>...>;

// A line break that begins the pattern only lays out the source, and is left out. An answer is asked for room
// as it grows.
void appendEncoded(std::string& out, fmt::string_view pattern, fmt::format_args values);
void appendEncoded(Response& out, fmt::string_view pattern, fmt::format_args values);

template <class Out, class... Values>
void append(Out& out, Pattern<Values...> pattern, const Values&... values) {
  appendEncoded(out, pattern, fmt::make_format_args(Argument<Values>(encoded(values))...));
}

}  // namespace markup

class Html {
 public:
  Html() = default;
  template <std::size_t Size>
  Html(const char (&literal)[Size]) : text_(literal, Size - 1) {}

  // For the operator's footer and a filtered document body, and nothing else.
  static Html trusted(std::string markup) {
    Html html;
    html.text_ = std::move(markup);
    return html;
  }

  template <class... Values>
  Html& add(markup::Pattern<Values...> pattern, const Values&... values) {
    markup::append(text_, pattern, values...);
    return *this;
  }

  Html& operator+=(const Html& more) {
    text_ += more.text_;
    return *this;
  }

  bool empty() const { return text_.empty(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

template <class... Values>
Html html(markup::Pattern<Values...> pattern, const Values&... values) {
  Html result;
  result.add(pattern, values...);
  return result;
}

// The markup when the condition holds, else nothing.
inline Html when(bool condition, Html markup) { return condition ? std::move(markup) : Html(); }

}  // namespace vardello
