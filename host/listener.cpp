/*
 * Turns an address and port into a bound, listening, non-blocking socket, all within the
 * constructor, which throws a one-line reason if any step fails. The port it keeps is read back
 * from the socket, so `url()` gives the real one.
 */
#include "host/listener.h"

#include <fmt/format.h>
#include <netdb.h>
#include <netinet/in.h>

#include <memory>

#include "platform/text.h"

namespace vardello {

Listener::Listener(std::string_view address) {
  const auto cannotListen = [&](std::string_view reason) {
    return std::runtime_error(fmt::format("cannot listen on {}: {}", address, reason));
  };
  const auto colon = address.rfind(':');
  const std::string service(colon == std::string_view::npos ? "" : address.substr(colon + 1));
  // The fallback of 65536 makes a number that cannot be parsed fail the same range test as one too
  // large.
  if (!isDigits(service) || parseInteger(service).value_or(65536) > 65535) {
    throw cannotListen("expected ADDRESS:PORT");
  }
  // Splitting at the last colon leaves those of an IPv6 address alone: "[::]:80" gives the host
  // "[::]", whose brackets the URL needs, and the name "::", as `getaddrinfo` wants it.
  host = address.substr(0, colon);
  const bool bracketed = host.starts_with('[') && host.ends_with(']');
  const std::string name = bracketed ? host.substr(1, host.size() - 2) : host;

  const addrinfo wanted{.ai_flags = AI_NUMERICSERV, .ai_socktype = SOCK_STREAM};
  addrinfo* found = nullptr;
  if (const int error = getaddrinfo(name.c_str(), service.c_str(), &wanted, &found)) {
    throw cannotListen(gai_strerror(error));
  }
  const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(found, freeaddrinfo);

  socket = FileDescriptor(::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket) throw cannotListen(Failure::ofSystemCall().what());
  const int on = 1;
  const int off = 0;
  setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Must precede `bind`; it lets "[::]" take IPv4 clients too.
  if (found->ai_family == AF_INET6) setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);

  sockaddr_in6 bound{};  // the port lies at the same place in both families
  socklen_t size = sizeof bound;
  if (::bind(socket.get(), found->ai_addr, found->ai_addrlen) != 0 ||
      ::listen(socket.get(), SOMAXCONN) != 0 ||
      ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
    throw cannotListen(Failure::ofSystemCall().what());
  }
  port = ntohs(bound.sin6_port);
}

std::string Listener::url() const { return fmt::format("http://{}:{}/", host, port); }

}  // namespace vardello
