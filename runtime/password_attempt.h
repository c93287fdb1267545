// One attempt to give an account's password, on a page that checks it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/page.h"
#include "runtime/password_guard.h"

namespace vardello {

// Made just before the page checks the password, and told how the check went. Until then the attempt counts
// as a wrong password, and one that is never settled stays one. A page that checks no password when the
// account does not exist says so, so that nobody is held back by names that are not there.
//
// A right password hands the browser a cookie, signed with the guard's key, that marks it as known to the
// account for as long as the browser keeps it (see `PasswordGuard`). One browser is known to at most
// `kMostAccounts` accounts; a further one takes the place of the one given longest ago. Used on the page's
// thread.
class PasswordAttempt {
 public:
  static constexpr std::size_t kMostAccounts = 8;
  static constexpr const char* kCookie = "VardelloKnown";
  static constexpr const char* kSecureCookie = "__Host-VardelloKnown";

  // `account` is the name that the visitor gave, as the database compares it.
  PasswordAttempt(Page& page, std::string_view account);
  PasswordAttempt(const PasswordAttempt&) = delete;
  PasswordAttempt& operator=(const PasswordAttempt&) = delete;
  ~PasswordAttempt();

  // When the attempt is held back, the text with which the page refuses it without checking the password,
  // in the way that it refuses a wrong one.
  std::optional<std::string> refusal() const;

  void right();
  void wrong() { settle(PasswordGuard::Outcome::Wrong); }
  void noSuchAccount() { settle(PasswordGuard::Outcome::NoGuess); }

 private:
  // A cookie that reads as one of the site's: the browser's id and the tags of accounts.
  struct Cookie {
    std::string browser;
    std::vector<std::string> tags;
  };
  std::vector<Cookie> readCookies() const;
  bool overHttps() const;
  void settle(PasswordGuard::Outcome outcome);

  Page& page_;
  Guesser guesser_;
  std::optional<Cookie> cookie_;  // the one that holds the account's tag, or else the first
  PasswordGuard::Ticket ticket_;
  bool settled_ = false;
};

}  // namespace vardello
