#pragma once

#include "host/body_disk.h"
#include "host/build_limiter.h"
#include "host/session_store.h"
#include "host/static_site.h"
#include "platform/page_component.h"

namespace vardello {

// Everything that requests are answered from. The clock, the log and the pages must outlive it.
struct Site {
  Site(const Settings& settings, const Folders& folders, const Clock& clock, EventLog& log,
       PageComponent& component)
      : sessions(clock, settings.sessionTimeout),
        server{settings, folders, clock, log,
               [this](std::string_view key, std::string_view text) { return sessions.anyHolds(key, text); }},
        files(folders.site),
        pages(component),
        bodyDisk(kBodyDiskShares * bodyDiskShare(settings), bodyDiskShare(settings)) {}

  // A form is kept beyond a small buffer on the disk until it is whole; strangers may send less than those
  // who write documents with pasted pictures.
  static constexpr std::uint64_t kAnonymousFormBytes = 1 << 20;
  static constexpr std::uint64_t kSignedInFormBytes = 16 << 20;

  // Builds run on the server's threads, at most sixteen at once. Those that find none free wait their turn,
  // each holding its connection alone, and the turns go first to the clients that hold the fewest builds, so
  // that an office behind one address, or a client that asks for many large pages at once, leaves the others
  // theirs; past a thousand waiting, a client is refused.
  static constexpr int kBuildsAtOnce = 16;
  BuildLimiter builds{kBuildsAtOnce, 1024};
  // The disk of bodies still arriving is shared out as the connections are: a holder may claim an eighth of
  // it. A share is 512 MB, and at least twice the largest form and attachment together, so that one client
  // can always send one; filling the whole takes eight clients sending hundreds of megabytes each.
  static constexpr std::uint64_t kBodyDiskShares = 8;
  static std::uint64_t bodyDiskShare(const Settings& settings) {
    return std::max<std::uint64_t>(std::uint64_t{512} << 20,
                                   2 * (kSignedInFormBytes + settings.uploadLimitBytes()));
  }
  SessionStore sessions;
  const Server server;
  const StaticSite files;
  PageComponent& pages;
  BodyDisk bodyDisk;
};

}  // namespace vardello
