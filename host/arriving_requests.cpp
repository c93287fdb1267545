#include "host/arriving_requests.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <cstdint>
#include <utility>

#include "host/client_address.h"

namespace vardello {
namespace {

// Deadlines are met to within this.
constexpr auto kSweepPeriod = std::chrono::seconds(1);

}  // namespace

bool clientHasLeft(const pollfd& polled) {
  int unread = 0;
  return (polled.revents & POLLRDHUP) != 0 && ::ioctl(polled.fd, FIONREAD, &unread) == 0 && unread == 0;
}

int socketOf(MHD_Connection& connection) {
  return MHD_get_connection_info(&connection, MHD_CONNECTION_INFO_CONNECTION_FD)->connect_fd;
}

ArrivingRequests::ArrivingRequests(Limits limits)
    : limits_(std::move(limits)), sweeper_([this](const std::stop_token& stop) {
        std::unique_lock lock(sweeperMutex_);
        std::vector<pollfd> sockets;
        std::vector<Connection*> owners;
        while (!sweeping_.wait_for(lock, stop, kSweepPeriod, [&] { return stop.stop_requested(); })) {
          const auto now = Clock::now();
          for (Shard& shard : shards_) {
            const std::lock_guard shardLock(shard.mutex);
            shard.closeOverdue(now);
            shard.closeLeft(sockets, owners);
          }
        }
      }) {}

ArrivingRequests::Shard& ArrivingRequests::shardOf(const MHD_Connection& connection) {
  // The daemon's connections lie in memory far enough apart that the low bits say nothing.
  const auto bits = reinterpret_cast<std::uintptr_t>(&connection);
  return shards_[(bits >> 4 ^ bits >> 12) % shards_.size()];
}

std::optional<std::string> ArrivingRequests::holderOf(const sockaddr& address) const {
  const std::string peer = addressText(address);
  if (isTrustedProxy(peer, limits_.exempt)) return std::nullopt;
  return clientOf(peer);
}

bool ArrivingRequests::admits(const sockaddr& address) {
  const auto client = holderOf(address);
  if (!client) return true;
  // A server that is full listens no more, and would never see the newcomer; so room is kept.
  const std::size_t roomForNewcomers = limits_.total / 64 + 1;
  std::size_t open = 0;
  std::optional<std::string> most;
  {
    const std::lock_guard lock(countMutex_);
    const auto found = counts_.find(*client);
    if (found != counts_.end()) open = found->second;
    if (all_ + 1 + roomForNewcomers > limits_.total && !byCount_.empty()) most = byCount_.rbegin()->second;
  }
  if (open >= limits_.perClient) return closeOneOf(*client, true);
  if (most) closeOneOf(*most, false);
  return true;
}

bool ArrivingRequests::closeOneOf(const std::string& client, bool idleOnly) {
  Shard* chosen = nullptr;
  bool idle = false;
  Clock::time_point since = Clock::time_point::max();
  for (Shard& shard : shards_) {
    const std::lock_guard lock(shard.mutex);
    const auto found = shard.tallies.find(client);
    if (found == shard.tallies.end()) continue;
    const Connection* const idleLongest = found->second.idleFirst;
    const Connection* const oldest = found->second.byAge.empty() ? nullptr : found->second.byAge.front();
    if (idleLongest != nullptr && (!idle || idleLongest->idleSince < since)) {
      chosen = &shard;
      idle = true;
      since = idleLongest->idleSince;
    } else if (!idle && !idleOnly && oldest != nullptr && oldest->openedAt < since) {
      chosen = &shard;
      since = oldest->openedAt;
    }
  }
  if (chosen == nullptr) return false;

  const std::lock_guard lock(chosen->mutex);
  const auto found = chosen->tallies.find(client);
  if (found == chosen->tallies.end()) return false;  // they went meanwhile
  Connection* const closing = found->second.idleFirst != nullptr ? found->second.idleFirst
                              : idle || idleOnly                 ? nullptr
                                                                 : found->second.byAge.front();
  if (closing == nullptr) return false;
  chosen->stopIdling(*closing);
  release(*chosen, *closing);
  closing->deadline.reset();
  // The daemon closes a connection whose socket has been shut down as one that its client has left.
  ::shutdown(closing->socket, SHUT_RDWR);
  return true;
}

void ArrivingRequests::count(const std::string& client, std::ptrdiff_t change) {
  const std::lock_guard lock(countMutex_);
  std::size_t& count = counts_[client];
  byCount_.erase({count, client});
  count += change;
  if (count == 0) {
    counts_.erase(client);
  } else {
    byCount_.emplace(count, client);
  }
}

void ArrivingRequests::release(Shard& shard, Connection& connection) {
  if (connection.tally == nullptr) return;
  Tally& tally = *std::exchange(connection.tally, nullptr);
  tally.byAge.erase(connection.age);
  if (tally.byAge.empty()) shard.tallies.erase(connection.client);
  count(connection.client, -1);
}

void ArrivingRequests::opened(MHD_Connection& connection) {
  const auto* const peer = MHD_get_connection_info(&connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  auto client = holderOf(*peer->client_addr);

  Shard& shard = shardOf(connection);
  const std::lock_guard lock(shard.mutex);
  // Silent from the start is stalled all the same, so the wait for the first byte counts too.
  const auto now = Clock::now();
  const auto [added, isNew] =
      shard.connections.try_emplace(&connection, Connection{.socket = socketOf(connection),
                                                            .client = client.value_or(""),
                                                            .openedAt = now,
                                                            .deadline = now + limits_.headers});
  if (!isNew) return;
  ++all_;
  Connection& entry = added->second;
  if (client) {
    entry.tally = &shard.tallies[entry.client];
    entry.age = entry.tally->byAge.insert(entry.tally->byAge.end(), &entry);
    count(entry.client, 1);
  }
}

template <class Change>
void ArrivingRequests::withEntry(MHD_Connection& connection, Change change) {
  Shard& shard = shardOf(connection);
  const std::lock_guard lock(shard.mutex);
  const auto found = shard.connections.find(&connection);
  if (found == shard.connections.end()) return;
  found->second.seenLeft = false;  // the daemon is still at work on it
  change(shard, found->second);
}

void ArrivingRequests::requestBegun(MHD_Connection& connection) {
  withEntry(connection, [&](Shard& shard, Connection& entry) {
    if (entry.stage != Stage::Idle) return;
    shard.stopIdling(entry);
    entry.deadline = Clock::now() + limits_.headers;
  });
}

void ArrivingRequests::progressed(MHD_Connection& connection, std::size_t bodyBytes) {
  // Each byte of the body buys this much more time.
  const auto earned = [&] {
    return std::chrono::microseconds(bodyBytes * std::uint64_t{1'000'000} / limits_.bodyBytesPerSecond);
  };
  withEntry(connection, [&](Shard&, Connection& entry) {
    if (entry.stage == Stage::Arriving) {
      entry.stage = Stage::Body;
      // The allowance lets a client wait for the server's "100 Continue", and a slow line begin.
      entry.deadline = Clock::now() + limits_.headers + earned();
    } else if (entry.stage == Stage::Body && bodyBytes == 0) {
      // The answer is being made or sent; a reader that stalls is the daemon's to time.
      entry.stage = Stage::Answering;
      entry.deadline.reset();
    } else if (entry.stage == Stage::Body && entry.deadline) {
      *entry.deadline += earned();
    }
  });
}

void ArrivingRequests::requestEnded(MHD_Connection& connection) {
  withEntry(connection, [&](Shard& shard, Connection& entry) {
    const auto now = Clock::now();
    shard.becomeIdle(entry, now);
    entry.deadline = now + limits_.silence + limits_.headers;
  });
}

void ArrivingRequests::closed(MHD_Connection& connection) {
  withEntry(connection, [&](Shard& shard, Connection& entry) {
    shard.stopIdling(entry);
    release(shard, entry);
    shard.connections.erase(&connection);
    --all_;
  });
}

void ArrivingRequests::Shard::becomeIdle(Connection& connection, Clock::time_point now) {
  if (connection.stage == Stage::Idle) return;
  connection.stage = Stage::Idle;
  connection.idleSince = now;
  if (connection.tally == nullptr) return;
  Tally& tally = *connection.tally;
  connection.idleBefore = tally.idleLast;
  (tally.idleLast != nullptr ? tally.idleLast->idleAfter : tally.idleFirst) = &connection;
  tally.idleLast = &connection;
}

void ArrivingRequests::Shard::stopIdling(Connection& connection) {
  if (connection.stage != Stage::Idle) return;
  connection.stage = Stage::Arriving;
  if (connection.tally == nullptr) return;
  Tally& tally = *connection.tally;
  (connection.idleBefore != nullptr ? connection.idleBefore->idleAfter : tally.idleFirst) =
      connection.idleAfter;
  (connection.idleAfter != nullptr ? connection.idleAfter->idleBefore : tally.idleLast) =
      connection.idleBefore;
  connection.idleBefore = connection.idleAfter = nullptr;
}

// A client that has closed its end, leaving nothing unread, can send no more: its request will never be
// whole, nor will another come. The daemon closes such a connection when it reads the end, but may have
// stopped reading before it came, and then holds the socket, its file and its memory until the silence is
// over. A connection whose answer is being sent is left alone, since a client that only stops sending may
// still read. So that a request that has just come whole is not caught before the daemon takes it up, the
// client must be seen gone twice, with no report of the daemon's between.
void ArrivingRequests::Shard::closeLeft(std::vector<pollfd>& sockets, std::vector<Connection*>& owners) {
  sockets.clear();
  owners.clear();
  for (auto& [_, connection] : connections) {
    if (connection.stage == Stage::Answering) continue;
    sockets.push_back({.fd = connection.socket, .events = POLLRDHUP});
    owners.push_back(&connection);
  }
  if (sockets.empty() || ::poll(sockets.data(), sockets.size(), 0) <= 0) return;
  for (std::size_t i = 0; i < sockets.size(); ++i) {
    const bool left = clientHasLeft(sockets[i]);
    if (std::exchange(owners[i]->seenLeft, left) && left) ::shutdown(sockets[i].fd, SHUT_RDWR);
  }
}

// The socket is still open here, since the daemon reports a connection closed before it closes the socket,
// and that report waits for the shard's lock.
void ArrivingRequests::Shard::closeOverdue(Clock::time_point now) {
  for (auto& [_, connection] : connections) {
    if (connection.deadline && *connection.deadline <= now) {
      ::shutdown(connection.socket, SHUT_RDWR);
      connection.deadline.reset();
    }
  }
}

}  // namespace vardello
