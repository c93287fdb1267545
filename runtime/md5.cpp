/*
 * Computes the digest in three stages: converttowordarray turns the text into padded blocks of 16
 * words, compress mixes each block into a state of four words, and wordtohex writes the state out.
 * Blocks must be taken in order, since each starts from the state that the one before left.
 */
#include "runtime/md5.h"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "platform/gbk.h"
#include "platform/text.h"

namespace vardello {
namespace {

using Word = std::uint32_t;
using State = std::array<Word, 4>;
constexpr std::size_t kBlockWords = 16;

Word md5_f(Word x, Word y, Word z) { return (x & y) | (~x & z); }
Word md5_g(Word x, Word y, Word z) { return (x & z) | (y & ~z); }
Word md5_h(Word x, Word y, Word z) { return x ^ y ^ z; }
Word md5_i(Word x, Word y, Word z) { return y ^ (x | ~z); }

// Step i of a round takes word (firstWord + i * wordStep) % 16. The steps are odd, so a round uses
// each of the 16 words once; the second goes 1, 6, 11, 0 and so on. The four rotations repeat in
// turn.
struct Round {
  Word (*mix)(Word, Word, Word);
  std::size_t firstWord;
  std::size_t wordStep;
  std::array<int, 4> rotations;
};

constexpr Round kRounds[] = {{md5_f, 0, 1, {7, 12, 17, 22}},
                             {md5_g, 1, 5, {5, 9, 14, 20}},
                             {md5_h, 5, 3, {4, 11, 16, 23}},
                             {md5_i, 0, 7, {6, 10, 15, 21}}};

// The RFC defines the constant of each step, counted from 1, by the sine.
Word stepConstant(int step) { return static_cast<Word>(std::ldexp(std::fabs(std::sin(step)), 32)); }

std::vector<Word> converttowordarray(std::string_view text) {
  std::vector<Word> words;
  std::uint64_t length = 0;
  // Fills a word from its low byte up: "ab" gives 0x6261. A code wider than a byte also sets bits
  // of the positions after it in the same word, and what passes the top of the word is lost.
  const auto place = [&](Word code) {
    if (length % 4 == 0) words.push_back(0);
    words.back() |= code << (8 * (length % 4));
  };
  for (; !text.empty(); ++length) {
    // The code counts as a signed 16-bit number, so a two-byte one sets all higher bits of its word.
    const Word code = gbk::code(takeCharacter(text)).value_or('?');
    place(code < 0x8000 ? code : code | 0xFFFF0000);
  }
  // Placed without raising `length`, which must remain the count of the message alone for the size
  // written below.
  place(0x80);

  // Leaves room for the 0x80 and the eight bytes of the length: 55 positions still fit one block,
  // 56 need two. The words added are zero.
  words.resize(kBlockWords * ((length + 8) / 64 + 1));
  words[words.size() - 2] = static_cast<Word>(length << 3);
  words[words.size() - 1] = static_cast<Word>(length >> 29);
  return words;
}

void compress(State& state, std::span<const Word> block) {
  auto [a, b, c, d] = state;
  // Counts on through all four rounds, from 1 to 64, so it must not start again with each.
  int step = 0;
  for (const Round& round : kRounds) {
    for (std::size_t i = 0; i < kBlockWords; ++i) {
      const Word word = block[(round.firstWord + i * round.wordStep) % kBlockWords];
      const Word mixed =
          b + std::rotl(a + round.mix(b, c, d) + word + stepConstant(++step), round.rotations[i % 4]);
      // Evaluated from the inside out: b takes the mixed word, c the old b, d the old c and a the
      // old d.
      a = std::exchange(d, std::exchange(c, std::exchange(b, mixed)));
    }
  }
  state = {state[0] + a, state[1] + b, state[2] + c, state[3] + d};
}

// Writes the lowest byte first, so 0x67452301 becomes "01234567".
std::string wordtohex(Word word) {
  return fmt::format("{:02X}{:02X}{:02X}{:02X}", word & 0xFF, word >> 8 & 0xFF, word >> 16 & 0xFF,
                     word >> 24);
}

}  // namespace

std::string MD5(std::string_view sMessage) {
  const auto words = converttowordarray(sMessage);
  State state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
  for (std::size_t start = 0; start < words.size(); start += kBlockWords) {
    compress(state, std::span(words).subspan(start, kBlockWords));
  }
  std::string digest;
  for (const Word word : state) digest += wordtohex(word);
  return lowerCase(digest);
}

std::string passwordDigest(std::string_view password) { return upperCase(MD5(trim(password))); }

// Looks characters up as converttowordarray does and stops at the first that would become "?"
// there. A "?" that was typed has a code of its own and passes.
bool isDistinctPassword(std::string_view password) {
  while (!password.empty()) {
    if (!gbk::code(takeCharacter(password))) return false;
  }
  return true;
}

}  // namespace vardello
