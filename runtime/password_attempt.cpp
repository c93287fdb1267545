#include "runtime/password_attempt.h"

#include <fmt/format.h>
#include <openssl/crypto.h>

#include <algorithm>

#include "platform/random.h"
#include "platform/text.h"

namespace vardello {
namespace {

constexpr std::size_t kIdLength = 32;
// Browsers keep a cookie for at most 400 days.
constexpr auto kCookieLife = std::chrono::days(400);

bool isIdOrTag(std::string_view text) {
  return text.size() == kIdLength &&
         std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool sameTag(std::string_view left, std::string_view right) {
  // In a time that tells nothing of where they differ.
  return left.size() == right.size() && CRYPTO_memcmp(left.data(), right.data(), left.size()) == 0;
}

std::string waitText(std::chrono::seconds wait) {
  if (wait < std::chrono::minutes(1)) return fmt::format("{}秒", wait.count());
  return fmt::format("{}分钟", std::chrono::ceil<std::chrono::minutes>(wait).count());
}

}  // namespace

PasswordAttempt::PasswordAttempt(Page& page, std::string_view account)
    : page_(page), guesser_{.account = lowerCase(account), .client = page.request.client} {
  // A sister host of the site's may have planted a cookie of the same name, which comes first; it cannot sign
  // one, so the one that holds this account's tag is the browser's own.
  const std::vector<Cookie> cookies = readCookies();
  for (const Cookie& cookie : cookies) {
    const std::string mine = page_.passwordGuard.tag(cookie.browser, guesser_.account);
    if (std::ranges::any_of(cookie.tags, [&](const std::string& tag) { return sameTag(tag, mine); })) {
      cookie_ = cookie;
      guesser_.browser = cookie.browser;
      break;
    }
  }
  if (!cookie_ && !cookies.empty()) cookie_ = cookies.front();
  ticket_ = page_.passwordGuard.begin(guesser_);
}

PasswordAttempt::~PasswordAttempt() {
  // The check failed on the server's side, and told the visitor nothing.
  settle(PasswordGuard::Outcome::NoGuess);
}

std::optional<std::string> PasswordAttempt::refusal() const {
  if (!ticket_.wait) return std::nullopt;
  return fmt::format("密码尝试次数过多，请{}后再试！", waitText(*ticket_.wait));
}

void PasswordAttempt::right() {
  settle(PasswordGuard::Outcome::Right);
  const std::string browser = cookie_ ? cookie_->browser : randomText(kIdLength);
  const std::string mine = page_.passwordGuard.tag(browser, guesser_.account);
  std::vector<std::string> tags = {mine};
  if (cookie_) {
    for (std::string& tag : cookie_->tags) {
      if (tags.size() < kMostAccounts && !sameTag(tag, mine)) tags.push_back(std::move(tag));
    }
  }
  page_.response.addHeader(
      "Set-Cookie", fmt::format("{}={}.{}; Path=/; Max-Age={}; {}HttpOnly; SameSite=Strict",
                                overHttps() ? kSecureCookie : kCookie, browser, fmt::join(tags, "."),
                                std::chrono::seconds(kCookieLife).count(), overHttps() ? "Secure; " : ""));
}

std::vector<PasswordAttempt::Cookie> PasswordAttempt::readCookies() const {
  std::vector<Cookie> cookies;
  for (const std::string& value : page_.request.cookies(overHttps() ? kSecureCookie : kCookie)) {
    const auto parts = split(value, ".");
    if (parts.size() < 2 || parts.size() > kMostAccounts + 1 || !std::ranges::all_of(parts, isIdOrTag)) {
      continue;
    }
    cookies.push_back({.browser = std::string(parts.front()), .tags = {parts.begin() + 1, parts.end()}});
  }
  return cookies;
}

bool PasswordAttempt::overHttps() const { return page_.request.origin.starts_with("https://"); }

void PasswordAttempt::settle(PasswordGuard::Outcome outcome) {
  if (settled_) return;
  settled_ = true;
  page_.passwordGuard.settle(guesser_, ticket_, outcome);
}

}  // namespace vardello
