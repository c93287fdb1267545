#include "host/arriving_requests.h"

#include <algorithm>
#include <utility>

#include "host/client_address.h"

namespace vardello {
namespace {

// Deadlines are met to within this.
constexpr auto kSweepPeriod = std::chrono::seconds(1);

}  // namespace

ArrivingRequests::ArrivingRequests(Limits limits)
    : limits_(std::move(limits)), sweeper_([this](const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        while (!sweeping_.wait_for(lock, stop, kSweepPeriod, [&] { return stop.stop_requested(); })) {
          closeOverdue();
        }
      }) {}

bool ArrivingRequests::admits(const sockaddr& address) const {
  const std::string text = addressText(address);
  if (std::ranges::find(limits_.exempt, text) != limits_.exempt.end()) return true;
  const std::lock_guard lock(mutex_);
  const auto found = arrivingFrom_.find(text);
  return found == arrivingFrom_.end() || found->second < limits_.perAddress;
}

void ArrivingRequests::opened(MHD_Connection& connection) {
  const auto* const socket = MHD_get_connection_info(&connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  const auto* const peer = MHD_get_connection_info(&connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  std::string address = addressText(*peer->client_addr);
  if (std::ranges::find(limits_.exempt, address) != limits_.exempt.end()) address.clear();

  const std::lock_guard lock(mutex_);
  // Silent from the start is stalled all the same, so the wait for the first byte counts too.
  const Connection opening{.socket = socket->connect_fd, .address = std::move(address)};
  arrive(connections_.try_emplace(&connection, opening).first->second, Clock::now() + limits_.headers);
}

void ArrivingRequests::requestBegun(MHD_Connection& connection) {
  const std::lock_guard lock(mutex_);
  const auto found = connections_.find(&connection);
  if (found == connections_.end() || found->second.arriving) return;
  arrive(found->second, Clock::now() + limits_.headers);
}

void ArrivingRequests::headersArrived(MHD_Connection& connection) {
  const std::lock_guard lock(mutex_);
  const auto found = connections_.find(&connection);
  if (found == connections_.end() || !found->second.arriving) return;
  stopArriving(found->second);
  found->second.deadline.reset();  // what follows is the daemon's to time
}

void ArrivingRequests::requestEnded(MHD_Connection& connection) {
  const std::lock_guard lock(mutex_);
  const auto found = connections_.find(&connection);
  if (found == connections_.end()) return;
  stopArriving(found->second);
  found->second.deadline = Clock::now() + limits_.silence + limits_.headers;
}

void ArrivingRequests::closed(MHD_Connection& connection) {
  const std::lock_guard lock(mutex_);
  const auto found = connections_.find(&connection);
  if (found == connections_.end()) return;
  stopArriving(found->second);
  connections_.erase(found);
}

void ArrivingRequests::arrive(Connection& connection, Clock::time_point deadline) {
  connection.arriving = true;
  connection.deadline = deadline;
  if (!connection.address.empty()) ++arrivingFrom_[connection.address];
}

void ArrivingRequests::stopArriving(Connection& connection) {
  if (!std::exchange(connection.arriving, false) || connection.address.empty()) return;
  const auto count = arrivingFrom_.find(connection.address);
  if (--count->second == 0) arrivingFrom_.erase(count);
}

// The daemon closes a connection whose socket has been shut down as one that its client has left. The socket
// is still open here, since the daemon reports a connection closed before it closes the socket, and that
// report waits for the lock.
void ArrivingRequests::closeOverdue() {
  const auto now = Clock::now();
  for (auto& [_, connection] : connections_) {
    if (connection.deadline && *connection.deadline <= now) {
      ::shutdown(connection.socket, SHUT_RDWR);
      connection.deadline.reset();
    }
  }
}

}  // namespace vardello
