// The cache of documents' bodies: each made once, found only by its own document, form and version.
#include "runtime/body_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <stdexcept>

#include "tests/support/at_once.h"

namespace vardello::testing {
namespace {

using Key = BodyCache::Key;

Key keyOf(std::int64_t document, unsigned char version, BodyForm form = BodyForm::Filtered) {
  Key key{.document = document, .form = form};
  key.version.bytes = 100;
  key.version.sha256[0] = version;
  return key;
}

// What each entry would be made of, and how many times one was.
struct Maker {
  std::function<std::string()> of(std::string markup) {
    return [this, markup = std::move(markup)] {
      ++made;
      return markup;
    };
  }
  std::atomic<int> made = 0;
};

TEST(BodyCache, ManyAskingAtOnceForAMissingEntryWaitForOneToMakeIt) {
  constexpr int kReaders = 16;
  BodyCache cache(1 << 20);
  std::latch asked(kReaders);
  std::atomic<int> made = 0;
  // The first maker goes on only once every reader has asked, so that without the wait each would make
  // its own.
  const auto markups = atOnce(kReaders, [&](int) {
    asked.count_down();
    return cache.find(keyOf(1, 1), [&] {
      ++made;
      asked.wait();
      return std::string("<p>一</p>");
    });
  });
  EXPECT_EQ(made, 1);
  for (const auto& markup : markups) EXPECT_EQ(markup.get(), markups.front().get());
  EXPECT_EQ(markups.front()->markup(), "<p>一</p>");
  EXPECT_EQ(cache.counts().made, 1U);
}

TEST(BodyCache, AnEntryIsFoundOnlyByItsOwnDocumentFormAndVersion) {
  BodyCache cache(1 << 20);
  Maker maker;
  const struct {
    const char* name;
    Key key;
    std::string markup;
  } kCases[] = {
      {"a document", keyOf(1, 1), "一"},
      {"another document of the same version", keyOf(2, 1), "二"},
      {"the first, edited", keyOf(1, 2), "一改"},
      {"the first as the editor's field", keyOf(1, 1, BodyForm::FieldText), "一的源"},
  };
  for (const auto& [name, key, markup] : kCases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(cache.find(key, maker.of(markup))->markup(), markup);
  }
  // Asked again, each is what it was made of, and none is made again.
  for (const auto& [name, key, markup] : kCases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(cache.find(key, maker.of("wrong"))->markup(), markup);
  }
  EXPECT_EQ(maker.made, 4);
}

TEST(BodyCache, WhatFailsIsMadeAgainForTheNext) {
  BodyCache cache(1 << 20);
  Maker maker;
  EXPECT_THROW(cache.find(keyOf(1, 1), []() -> std::string { throw std::runtime_error("gone"); }),
               std::runtime_error);
  EXPECT_EQ(cache.find(keyOf(1, 1), maker.of("formatted"))->markup(), "formatted");
  EXPECT_EQ(cache.find(keyOf(1, 1), maker.of("again"))->markup(), "formatted");
  EXPECT_EQ(maker.made, 1);

  // One who waited for a maker that failed makes its own.
  std::latch waiting(1);
  std::atomic<int> made = 0;
  const auto results = atOnce(2, [&](int i) -> std::string {
    try {
      if (i == 1) waiting.count_down();
      return cache
          .find(keyOf(2, 1),
                [&]() -> std::string {
                  if (++made == 1) {
                    waiting.wait();
                    throw std::runtime_error("gone");
                  }
                  return {"made by the second"};
                })
          ->markup();
    } catch (const std::runtime_error&) {
      return "failed";
    }
  });
  EXPECT_EQ(made, 2);
  EXPECT_EQ(std::ranges::count(results, "failed"), 1);
  EXPECT_EQ(std::ranges::count(results, "made by the second"), 1);
}

TEST(BodyCache, KeepsWithinItsBytesTheLatestUsedAndFindsAgainWhatAnAnswerStillHolds) {
  const std::string tenBytes(10, 'x');
  const std::size_t entryBytes = BodyCache::countedBytes(SharedMarkup(tenBytes));
  BodyCache cache(3 * entryBytes);
  Maker maker;
  for (unsigned char version = 1; version <= 3; ++version) cache.find(keyOf(1, version), maker.of(tenBytes));
  cache.find(keyOf(1, 1), maker.of(tenBytes));              // the first is the latest used now
  auto held = cache.find(keyOf(1, 4), maker.of(tenBytes));  // so the second leaves
  cache.find(keyOf(1, 5), maker.of(tenBytes));              // and then the third
  EXPECT_EQ(maker.made, 5);
  EXPECT_EQ(cache.counts().bytes, 3 * entryBytes);
  EXPECT_EQ(cache.counts().entries, 3U);

  cache.find(keyOf(1, 1), maker.of(tenBytes));
  EXPECT_EQ(maker.made, 5);
  cache.find(keyOf(1, 2), maker.of(tenBytes));
  EXPECT_EQ(maker.made, 6);

  // The fourth has left the bound by now, but an answer holds it, so it is the same copy.
  EXPECT_EQ(cache.find(keyOf(1, 4), maker.of(tenBytes)).get(), held.get());
  EXPECT_EQ(maker.made, 6);

  // What is larger than the whole bound is given, and kept only while held.
  const std::string large(4 * tenBytes.size(), 'y');
  auto largeHeld = cache.find(keyOf(9, 1), maker.of(large));
  EXPECT_EQ(cache.find(keyOf(9, 1), maker.of(large)).get(), largeHeld.get());
  largeHeld.reset();
  cache.find(keyOf(9, 1), maker.of(large));
  EXPECT_EQ(maker.made, 8);
  EXPECT_LE(cache.counts().bytes, 3 * entryBytes);
}

// After a load has gone, its bodies go too: what nobody asked for between two sheds is dropped, but for what
// an answer still holds, which is the same copy when it is asked for again.
TEST(BodyCache, ShedsWhatNobodyAskedForSinceTheLastShedButNotWhatAnAnswerHolds) {
  BodyCache cache(1 << 20);
  Maker maker;
  auto held = cache.find(keyOf(1, 1), maker.of("held"));
  cache.find(keyOf(2, 1), maker.of("asked again"));
  cache.find(keyOf(3, 1), maker.of("let go"));
  EXPECT_FALSE(cache.shed());  // each was asked for since the cache began
  cache.find(keyOf(2, 1), maker.of("asked again"));
  EXPECT_TRUE(cache.shed());
  EXPECT_EQ(cache.counts().entries, 1U);

  EXPECT_EQ(cache.find(keyOf(1, 1), maker.of("held")).get(), held.get());
  cache.find(keyOf(3, 1), maker.of("let go"));
  EXPECT_EQ(maker.made, 4);
}

}  // namespace
}  // namespace vardello::testing
