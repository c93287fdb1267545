#pragma once

#include <sys/socket.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_log.h"
#include "platform/request.h"

namespace vardello {

// The address without its port. An IPv4 client of a dual-stack socket is written in dotted form.
std::string addressText(const sockaddr& address);

// The address as `addressText` would write it, or nothing when the text is no address.
std::optional<std::string> canonicalAddress(std::string_view text);

// The client that an address belongs to, as every share of what all visitors share is counted: an IPv4
// address by itself, and an IPv6 address by the /48 that holds it. A line is given a /64, a /56 or a /48, and
// whoever has it can use as many of its addresses as they like; so its /64, its /56 and its /48 are each
// counted, and each holds one share at most, which makes the /48 the client. An office whose units are
// numbered in one /48 is one client, as units behind one IPv4 address are. Text that is no address is taken
// as it is.
std::string clientOf(std::string_view address);

// Whether the peer is one of the reverse proxies whose forwarded headers are believed.
bool isTrustedProxy(std::string_view peer, const std::vector<std::string>& proxies);

// Logs a line naming ProxyAddresses the first time in the process's life that a peer which is not listed
// there sends X-Forwarded-Proto. That peer is most likely the operator's own proxy, left out of the setting:
// then every visitor seems to be the proxy, and a browser that reached it over HTTPS is served as one over
// plain HTTP. Only once, as any visitor may send the header. Safe across threads.
void warnOfUnlistedProxy(std::string_view peer, const Fields& headers,
                         const std::vector<std::string>& proxies, EventLog& log);

// Who is really asking. Each trusted proxy appends the address that it was called from, and all that stands
// before may be forged; so the list is read from its end, to the first address that is no trusted proxy.
std::string clientAddress(const std::string& peer, std::string_view forwardedFor,
                          const std::vector<std::string>& proxies);

// The origin under which the visitor's browser sees this site: the host that it asked for, over plain HTTP.
// A trusted proxy that forwards another scheme or host says so in X-Forwarded-Proto and X-Forwarded-Host.
std::string siteOrigin(const Fields& headers, bool byTrustedProxy);

// The host of an origin such as `siteOrigin` gives, without its port or a final dot; an IPv6 address keeps
// its brackets.
std::string hostOf(std::string_view origin);

// Whether the text is written as a host name is: letters, digits, hyphens, underscores and dots, without a
// scheme or a port, and so nothing that markup could read as its own.
bool isHostName(std::string_view text);

// Whether the site answers a request for this origin. A page under a name of somebody else's, made to resolve
// to the site's address, would be the site's own origin to a browser, and could read through a visitor what
// the address gate keeps from its author. So only the listed names are answered, besides addresses and
// localhost, which no outsider can make a browser use for a site of theirs. No host at all is answered too,
// since a browser always names one.
bool answersTo(std::string_view origin, const std::vector<std::string>& hostNames);

}  // namespace vardello
