#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "host/by_client.h"

namespace vardello {

// Bounds the disk that the bodies still arriving take, forms and uploads beyond their small buffer in
// memory: all of them together, and each holder's (a client as `clientOf` names it, or an account whatever
// addresses it uses), as the connections are shared out. A body claims, before any of it is read, as much
// as it may keep; a body that finds no room is refused at once, which takes no disk. Safe across threads.
class BodyDisk {
 public:
  // Each holder may claim a `holderShare` of `total`.
  BodyDisk(std::uint64_t total, std::uint64_t holderShare) : total_(total), holderShare_(holderShare) {}
  BodyDisk(const BodyDisk&) = delete;
  BodyDisk& operator=(const BodyDisk&) = delete;

  // Room that a body holds, given back with this object.
  class Claim {
   public:
    Claim(Claim&& other) noexcept
        : disk_(other.disk_), holder_(std::move(other.holder_)), bytes_(std::exchange(other.bytes_, 0)) {}
    Claim& operator=(Claim&& other) noexcept {
      std::swap(disk_, other.disk_);
      std::swap(holder_, other.holder_);
      std::swap(bytes_, other.bytes_);
      return *this;
    }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;
    ~Claim() { disk_->give(holder_, bytes_); }

   private:
    friend class BodyDisk;
    Claim(BodyDisk& disk, std::string holder, std::uint64_t bytes)
        : disk_(&disk), holder_(std::move(holder)), bytes_(bytes) {}
    BodyDisk* disk_;
    std::string holder_;
    std::uint64_t bytes_;
  };

  // Nothing when the holder, or everybody together, would go beyond their bound. An empty holder, such as a
  // trusted proxy, which bounds its own clients, is held to the total only.
  std::optional<Claim> claim(const std::string& holder, std::uint64_t bytes);

  std::uint64_t claimed() const { return claimed_; }

 private:
  bool takeFromTotal(std::uint64_t bytes);
  void give(const std::string& holder, std::uint64_t bytes);

  const std::uint64_t total_;
  const std::uint64_t holderShare_;
  std::atomic<std::uint64_t> claimed_ = 0;
  ByClient<std::uint64_t> holders_;
};

inline std::optional<BodyDisk::Claim> BodyDisk::claim(const std::string& holder, std::uint64_t bytes) {
  const bool fits = holder.empty() ? takeFromTotal(bytes) : holders_.change(holder, [&](std::uint64_t& held) {
    if (held + bytes > holderShare_ || !takeFromTotal(bytes)) return false;
    held += bytes;
    return true;
  });
  if (!fits) return std::nullopt;
  return Claim(*this, holder, bytes);
}

inline bool BodyDisk::takeFromTotal(std::uint64_t bytes) {
  for (std::uint64_t now = claimed_; now + bytes <= total_;) {
    if (claimed_.compare_exchange_weak(now, now + bytes)) return true;
  }
  return false;
}

inline void BodyDisk::give(const std::string& holder, std::uint64_t bytes) {
  if (bytes == 0) return;
  claimed_ -= bytes;
  if (!holder.empty()) holders_.change(holder, [&](std::uint64_t& held) { held -= bytes; });
}

}  // namespace vardello
