#include "notifier/page_refresh.h"

namespace tindrel {
namespace {

// The whitespace of HTML, which is narrower than Unicode's.
bool isBlank(QChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool isDigit(QChar c) { return c >= '0' && c <= '9'; }

// A refresh later than this is as good as none, and a longer one would overflow a timer.
constexpr std::chrono::seconds kLongestDelay{std::chrono::days{7}};

// The address part of the content, after its separator: "url=a.asp", "URL = 'a.asp'", "'a.asp'" or "a.asp".
QString refreshAddress(const QString& rest) {
  qsizetype at = 0;
  const auto next = [&](QChar c) { return at < rest.size() && rest[at].toLower() == c && ++at; };
  const auto skipBlanks = [&] {
    while (at < rest.size() && isBlank(rest[at])) ++at;
  };
  if (next('u')) {
    // Anything else that begins like "url=" is an address as it stands.
    if (!next('r') || !next('l')) return rest;
    skipBlanks();
    if (!next('=')) return rest;
    skipBlanks();
  }
  const QChar quote = at < rest.size() && (rest[at] == '\'' || rest[at] == '"') ? rest[at++] : QChar();
  const QString address = rest.mid(at);
  return quote.isNull() ? address : address.left(address.indexOf(quote));
}

}  // namespace

std::optional<PageRefresh> pageRefresh(const QString& content, const QUrl& page) {
  qsizetype at = 0;
  const auto skipBlanks = [&] {
    while (at < content.size() && isBlank(content[at])) ++at;
  };
  const auto startsWith = [&](QChar c) { return at < content.size() && content[at].toLower() == c; };

  skipBlanks();
  const qsizetype digits = at;
  std::chrono::seconds delay{0};
  while (at < content.size() && isDigit(content[at])) {
    delay = std::min(delay * 10 + std::chrono::seconds{content[at].digitValue()}, kLongestDelay);
    ++at;
  }
  if (at == digits && !startsWith('.')) return std::nullopt;
  // Browsers accept a fraction and drop it.
  while (at < content.size() && (isDigit(content[at]) || content[at] == '.')) ++at;
  if (delay >= kLongestDelay) return std::nullopt;

  QUrl address = page;
  if (at < content.size()) {
    if (!startsWith(';') && !startsWith(',') && !isBlank(content[at])) return std::nullopt;
    skipBlanks();
    if (startsWith(';') || startsWith(',')) ++at;
    skipBlanks();
  }
  if (at < content.size()) address = page.resolved(QUrl(refreshAddress(content.mid(at)).trimmed()));
  if (!address.isValid() || (address.scheme() != "http" && address.scheme() != "https")) return std::nullopt;
  return PageRefresh{.delay = delay, .address = address};
}

}  // namespace tindrel
