#include "host/body_disk.h"

#include <gtest/gtest.h>

#include <vector>

namespace vardello {
namespace {

TEST(BodyDisk, HoldsEachHolderToItsShareAndEverybodyToTheTotal) {
  BodyDisk disk(100, 40);
  std::vector<BodyDisk::Claim> held;
  held.push_back(*disk.claim("127.0.0.3", 30));
  EXPECT_FALSE(disk.claim("127.0.0.3", 11));  // beyond its share, though the total has room
  held.push_back(*disk.claim("127.0.0.3", 10));
  held.push_back(*disk.claim("account 一中", 40));
  EXPECT_FALSE(disk.claim("127.0.0.4", 21));  // beyond the total, though its share has room
  held.push_back(*disk.claim("", 20));        // a trusted proxy is held to the total alone
  EXPECT_FALSE(disk.claim("", 1));
  EXPECT_EQ(disk.claimed(), 100);

  // What a claim held is free again with it, for its holder and for everybody.
  held.erase(held.begin());
  EXPECT_EQ(disk.claimed(), 70);
  EXPECT_FALSE(disk.claim("127.0.0.3", 31));
  EXPECT_TRUE(disk.claim("127.0.0.3", 30));
  held.clear();
  EXPECT_EQ(disk.claimed(), 0);
  EXPECT_TRUE(disk.claim("127.0.0.4", 40));
}

}  // namespace
}  // namespace vardello
