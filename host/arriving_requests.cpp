#include "host/arriving_requests.h"

#include <cstdint>
#include <utility>

#include "host/client_address.h"

namespace vardello {
namespace {

// Deadlines are met to within this.
constexpr auto kSweepPeriod = std::chrono::seconds(1);

}  // namespace

ArrivingRequests::ArrivingRequests(Limits limits)
    : limits_(std::move(limits)), sweeper_([this](const std::stop_token& stop) {
        std::unique_lock lock(sweeperMutex_);
        while (!sweeping_.wait_for(lock, stop, kSweepPeriod, [&] { return stop.stop_requested(); })) {
          const auto now = Clock::now();
          for (Shard& shard : shards_) {
            const std::lock_guard shardLock(shard.mutex);
            shard.closeOverdue(now);
          }
        }
      }) {}

ArrivingRequests::Shard& ArrivingRequests::shardOf(const MHD_Connection& connection) {
  // The daemon's connections lie in memory far enough apart that the low bits say nothing.
  const auto bits = reinterpret_cast<std::uintptr_t>(&connection);
  return shards_[(bits >> 4 ^ bits >> 12) % shards_.size()];
}

bool ArrivingRequests::admits(const sockaddr& address) const {
  const std::string text = addressText(address);
  if (isTrustedProxy(text, limits_.exempt)) return true;
  std::size_t arriving = 0;
  for (Shard& shard : shards_) {
    const std::lock_guard lock(shard.mutex);
    const auto found = shard.arrivingFrom.find(text);
    if (found != shard.arrivingFrom.end()) arriving += found->second;
  }
  return arriving < limits_.perAddress;
}

void ArrivingRequests::opened(MHD_Connection& connection) {
  const auto* const socket = MHD_get_connection_info(&connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  const auto* const peer = MHD_get_connection_info(&connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  std::string address = addressText(*peer->client_addr);
  if (isTrustedProxy(address, limits_.exempt)) address.clear();

  Shard& shard = shardOf(connection);
  const std::lock_guard lock(shard.mutex);
  // Silent from the start is stalled all the same, so the wait for the first byte counts too.
  const Connection opening{.socket = socket->connect_fd, .address = std::move(address)};
  shard.arrive(shard.connections.try_emplace(&connection, opening).first->second,
               Clock::now() + limits_.headers);
}

template <class Change>
void ArrivingRequests::withEntry(MHD_Connection& connection, Change change) {
  Shard& shard = shardOf(connection);
  const std::lock_guard lock(shard.mutex);
  const auto found = shard.connections.find(&connection);
  if (found != shard.connections.end()) change(shard, found->second);
}

void ArrivingRequests::requestBegun(MHD_Connection& connection) {
  withEntry(connection, [&](Shard& shard, Connection& entry) {
    if (!entry.arriving) shard.arrive(entry, Clock::now() + limits_.headers);
  });
}

void ArrivingRequests::headersArrived(MHD_Connection& connection) {
  withEntry(connection, [](Shard& shard, Connection& entry) {
    if (!entry.arriving) return;
    shard.stopArriving(entry);
    entry.deadline.reset();  // what follows is the daemon's to time
  });
}

void ArrivingRequests::requestEnded(MHD_Connection& connection) {
  withEntry(connection, [&](Shard& shard, Connection& entry) {
    shard.stopArriving(entry);
    entry.deadline = Clock::now() + limits_.silence + limits_.headers;
  });
}

void ArrivingRequests::closed(MHD_Connection& connection) {
  withEntry(connection, [&](Shard& shard, Connection& entry) {
    shard.stopArriving(entry);
    shard.connections.erase(&connection);
  });
}

void ArrivingRequests::Shard::arrive(Connection& connection, Clock::time_point deadline) {
  connection.arriving = true;
  connection.deadline = deadline;
  if (!connection.address.empty()) ++arrivingFrom[connection.address];
}

void ArrivingRequests::Shard::stopArriving(Connection& connection) {
  if (!std::exchange(connection.arriving, false) || connection.address.empty()) return;
  const auto count = arrivingFrom.find(connection.address);
  if (--count->second == 0) arrivingFrom.erase(count);
}

// The daemon closes a connection whose socket has been shut down as one that its client has left. The socket
// is still open here, since the daemon reports a connection closed before it closes the socket, and that
// report waits for the shard's lock.
void ArrivingRequests::Shard::closeOverdue(Clock::time_point now) {
  for (auto& [_, connection] : connections) {
    if (connection.deadline && *connection.deadline <= now) {
      ::shutdown(connection.socket, SHUT_RDWR);
      connection.deadline.reset();
    }
  }
}

}  // namespace vardello
