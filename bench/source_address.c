// Loaded into wrk, which cannot choose the address that it connects from, so that each wrk of a crowd comes
// from a loopback address of its own, named in SOURCE_ADDRESS, as each unit has one. The server holds an
// address to a share of its connections, and one wrk opens all of its connections at once.
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>

typedef int Connect(int, const struct sockaddr*, socklen_t);

int connect(int socket, const struct sockaddr* address, socklen_t size) {
  static Connect* next;
  if (next == NULL) next = (Connect*)dlsym(RTLD_NEXT, "connect");
  const char* source = getenv("SOURCE_ADDRESS");
  struct sockaddr_in from = {.sin_family = AF_INET};
  if (source != NULL && address->sa_family == AF_INET && inet_pton(AF_INET, source, &from.sin_addr) == 1) {
    // The port is chosen on connecting, as it would be without the bind.
    const int on = 1;
    setsockopt(socket, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    if (bind(socket, (const struct sockaddr*)&from, sizeof from) != 0) return -1;
  }
  return next(socket, address, size);
}
