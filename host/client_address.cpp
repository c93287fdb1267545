/*
 * Works out who sends a request and under which origin the site was asked for. The socket's
 * address becomes text, `clientAddress` follows the forwarded list back from it, and `clientOf`
 * reduces the result to the name that shares are counted by. `siteOrigin` builds the origin that
 * `answersTo` then checks by its host. Addresses are compared as text, so the listed proxies must
 * be spelled as `addressText` writes them.
 */
#include "host/client_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>

#include "platform/text.h"

namespace vardello {
namespace {

std::string format(int family, const void* bytes) {
  char text[INET6_ADDRSTRLEN] = "";
  inet_ntop(family, bytes, text, sizeof text);
  return text;
}

std::string format(const in6_addr& address) {
  constexpr int kMappedPrefixLength = 12;
  return IN6_IS_ADDR_V4MAPPED(&address) ? format(AF_INET, address.s6_addr + kMappedPrefixLength)
                                        : format(AF_INET6, &address);
}

}  // namespace

std::string addressText(const sockaddr& address) {
  // The reference must be to the full address structure of its family, not to a copy cut to the
  // size of `sockaddr`. Any family but AF_INET6 is read as IPv4.
  if (address.sa_family == AF_INET6) return format(reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
  return format(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr);
}

std::optional<std::string> canonicalAddress(std::string_view text) {
  const std::string terminated(text);
  if (in_addr address{}; inet_pton(AF_INET, terminated.c_str(), &address) == 1) return terminated;
  // Writing the parsed bytes out again gives one spelling to an IPv6 address that can be
  // abbreviated in several ways.
  if (in6_addr address{}; inet_pton(AF_INET6, terminated.c_str(), &address) == 1) return format(address);
  return std::nullopt;
}

std::string clientOf(std::string_view address) {
  constexpr int kPrefixBytes = 6;
  std::string terminated(address);
  in6_addr bytes{};
  if (inet_pton(AF_INET6, terminated.c_str(), &bytes) != 1) return terminated;
  // This must come before the prefix is cut: mapped addresses all begin with the same ten zero
  // bytes, so cutting after six would make every IPv4 client one and the same.
  if (IN6_IS_ADDR_V4MAPPED(&bytes)) return format(bytes);
  std::fill(bytes.s6_addr + kPrefixBytes, std::end(bytes.s6_addr), 0);
  return format(AF_INET6, &bytes) + "/48";
}

bool isTrustedProxy(std::string_view peer, const std::vector<std::string>& proxies) {
  return std::ranges::find(proxies, peer) != proxies.end();
}

void warnOfUnlistedProxy(std::string_view peer, const Fields& headers,
                         const std::vector<std::string>& proxies, EventLog& log) {
  static std::atomic<bool> warned = false;
  // The exchange stands last so that a request without the header, or from a listed proxy, does
  // not use up the single warning. It returns the old value, so of several threads one alone goes
  // on.
  if (!headers.find("X-Forwarded-Proto") || isTrustedProxy(peer, proxies) || warned.exchange(true)) return;
  // The line begins with the peer, as the client that it is about.
  log.record(
      EventLog::Cause::kServer, peer,
      "sent X-Forwarded-Proto but is not listed in ProxyAddresses, so its forwarded headers are ignored. "
      "If it is the site's proxy, add it to ProxyAddresses in vardello.ini.");
}

std::string clientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& proxies) {
  std::string client = peer;
  auto hops = split(forwardedFor, ",");
  // With trusted proxies P and Q, peer P and the list "X, A, Q", the client moves from P to Q to A
  // and stops there; X is not read. A peer that is not trusted ends the loop before the list
  // counts at all.
  for (; !hops.empty() && isTrustedProxy(client, proxies); hops.pop_back()) {
    // What is no address cannot have come from a proxy, so the walk ends at the last one that was.
    const auto hop = canonicalAddress(trim(hops.back()));
    if (!hop) break;
    client = *hop;
  }
  return client;
}

std::string siteOrigin(const Fields& headers, bool byTrustedProxy) {
  // A request that passed through more than one proxy names them all; the first is the browser's.
  const auto first = [](std::string_view values) { return trim(split(values, ",").front()); };
  std::string scheme = "http";
  std::string host = trim(headers.find("Host").value_or(""));
  if (byTrustedProxy) {
    const std::string proto = headers.find("X-Forwarded-Proto").value_or("");
    const std::string forwardedHost = headers.find("X-Forwarded-Host").value_or("");
    if (!trim(proto).empty()) scheme = first(proto);
    if (!trim(forwardedHost).empty()) host = first(forwardedHost);
  }
  // An empty origin stands for a request that names no host, and `answersTo` lets it through.
  if (host.empty()) return "";
  return originOf(fmt::format("{}://{}", scheme, host));
}

std::string hostOf(std::string_view origin) {
  const auto schemeEnd = origin.find("://");
  std::string_view host = schemeEnd == std::string_view::npos ? origin : origin.substr(schemeEnd + 3);
  const auto portStart = host.find(':', host.starts_with('[') ? host.find(']') : 0);
  host = host.substr(0, portStart);
  if (host.ends_with('.')) host.remove_suffix(1);
  return lowerCase(host);
}

bool isHostName(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    // A negative `char`, as the bytes of UTF-8 text beyond ASCII can be, is undefined for
    // `isalnum`, hence the cast.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
  });
}

bool answersTo(std::string_view origin, const std::vector<std::string>& hostNames) {
  const std::string host = hostOf(origin);
  // `hostOf` gives lower case, so a listed name must be in lower case to match. Brackets are
  // tested separately because `canonicalAddress` does not accept them.
  return host.empty() || host == "localhost" || host.starts_with('[') || canonicalAddress(host) ||
         std::ranges::find(hostNames, host) != hostNames.end();
}

}  // namespace vardello
