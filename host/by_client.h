#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace vardello {

// A tally for each client, as `clientOf` names them, of something that all visitors share. The tallies are
// spread over shards, each with a lock of its own, so that the threads seldom queue for one. A client whose
// tally is back at its empty value is forgotten, so the map holds only those who hold something. Safe across
// threads.
template <class Tally>
class ByClient {
 public:
  // Calls `change(tally)` with the client's tally, under its shard's lock, and returns what it returns.
  template <class Change>
  auto change(const std::string& client, Change change) {
    Shard& shard = shards_[std::hash<std::string>()(client) % shards_.size()];
    const std::lock_guard lock(shard.mutex);
    const auto entry = shard.tallies.try_emplace(client).first;
    const ForgetIfEmpty forget{shard.tallies, entry};
    return change(entry->second);
  }

  // The client whose tally gives the largest `measure`, and that measure; nothing when none gives more than
  // nothing. It visits every shard in turn, so it is for when something must be taken from somebody, not
  // for every request.
  template <class Measure>
  std::optional<std::pair<std::string, std::uint64_t>> largest(Measure measure) {
    std::optional<std::pair<std::string, std::uint64_t>> most;
    for (Shard& shard : shards_) {
      const std::lock_guard lock(shard.mutex);
      for (const auto& [client, tally] : shard.tallies) {
        const std::uint64_t size = measure(tally);
        if (size > 0 && (!most || size > most->second)) most.emplace(client, size);
      }
    }
    return most;
  }

 private:
  using Tallies = std::unordered_map<std::string, Tally>;
  struct ForgetIfEmpty {
    ~ForgetIfEmpty() {
      if (entry->second == Tally()) tallies.erase(entry);
    }
    Tallies& tallies;
    typename Tallies::iterator entry;
  };
  struct Shard {
    std::mutex mutex;
    Tallies tallies;
  };
  std::array<Shard, 16> shards_;
};

}  // namespace vardello
