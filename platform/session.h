#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace vardello {

// One request's view of the values that the host keeps for its visitor. The session comes into being when a
// page first stores something. Each call is atomic; several requests of one visitor may run at once.
class Session {
 public:
  using Value = std::variant<std::monostate, bool, std::int64_t, std::string>;

  virtual ~Session() = default;

  virtual Value get(std::string_view key) const = 0;

  // Stores a value and returns the one it replaces. Storing the empty `Value` removes the key.
  virtual Value set(std::string_view key, Value value) = 0;

  // Stores a value only while the key still holds `expected`, and returns what it held, which is `expected`
  // when the value was stored. So a page that works out a new value from the old one loses no change that
  // another request of the visitor made meanwhile.
  virtual Value setIf(std::string_view key, const Value& expected, Value value) = 0;

  // Moves the session to a new id and gives it to an account. What another account stored in it is dropped.
  virtual void renew(std::string_view account) = 0;

  virtual void setTimeout(std::chrono::minutes timeout) = 0;

  // Counts the request as a use of the session, which puts off the end that its timeout sets. Only a use
  // does: a request that merely carries the cookies keeps nothing alive.
  virtual void keepAlive() = 0;

  virtual void abandon() = 0;

  // Whether the request also carried the session's second cookie, which a browser withholds from every
  // request that a page of another site has caused.
  virtual bool isConfirmed() const = 0;

  bool isTrue(std::string_view key) const { return get(key) == Value(true); }
  std::string text(std::string_view key) const { return as<std::string>(get(key)); }
  std::int64_t number(std::string_view key) const { return as<std::int64_t>(get(key)); }

  // Removes a text and returns it, so that only one request ever gets it.
  std::string takeText(std::string_view key) { return as<std::string>(set(key, {})); }

 private:
  template <class Type>
  static Type as(Value value) {
    auto* const held = std::get_if<Type>(&value);
    return held ? std::move(*held) : Type();
  }
};

}  // namespace vardello
