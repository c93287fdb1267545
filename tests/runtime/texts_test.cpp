// The password digest, dates and shortened titles.
#include <gtest/gtest.h>

#include "runtime/list_text.h"
#include "runtime/md5.h"

namespace vardello {
namespace {

using Digests = std::vector<std::pair<std::string, std::string>>;

// MD5 adds at least one byte and an eight-byte length, and fills up blocks of 64. So 55 bytes
// still fit into one block (55 + 9 = 64) and 56 need a second; 119 and 120 are the same step from
// two blocks to three.
TEST(Digest, OfAsciiIsThatOfRfc1321) {
  // The RFC's own examples, and what md5sum gives around the ends of blocks.
  const Digests digests = {{"", "d41d8cd98f00b204e9800998ecf8427e"},
                           {"abc", "900150983cd24fb0d6963f7d28e17f72"},
                           {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                           {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
                           {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
                           {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
                           {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
                           {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"}};
  for (const auto& [text, digest] : digests) EXPECT_EQ(MD5(text), digest) << text;
}

// A character moves on by one byte, yet its whole code, extended by its sign to FF FF C3 DC, is
// OR-ed in from there upwards. In a密bc, DC takes the second byte, C3 over the 62 of b gives E3,
// and FF covers c. In abc密 only DC still has room in the word.
TEST(Digest, GivesAChineseCharacterOneBytePosition) {
  // 密 is C3 DC and 码 is C2 EB. Beside a digest stand the bytes for which md5sum gives it.
  const Digests digests = {{"密码ab", "5cbc50471c443cb060f84dfe8b3643a0"},  // DC EB FF FF
                           {"a密bc", "60ff834ab90b0aaf97cc546e665a3d3e"},   // 61 DC E3 FF
                           {"ab密c", "9f5d23a00e78ced872586c4716d26d46"},   // 61 62 DC E3
                           {"abc密", "8dbe7039a5928eadedc8041691a574dd"},   // 61 62 63 DC
                           {"𠮷", "d1457b72c3fb323a2671125aef3eab5d"},      // 3F
                           {"密", "fcc5e5df37bb11b3b563476d7a264a2a"}};     // none: it covers the padding
  for (const auto& [text, digest] : digests) EXPECT_EQ(MD5(text), digest) << text;
}

TEST(Digest, OfAPasswordIsInCapitalsAndLeavesOutTheOuterBlanks) {
  EXPECT_EQ(passwordDigest("  a b "), "0CF988723373C72DC4CC669CDE623FFA");
}

TEST(Dates, ComeInThirteenStyles) {
  const char* const kByStyle[] = {"2009-03-05 14:07:06",
                                  "2009-03-05&nbsp;&nbsp;14:07:06",
                                  "2009-03-05",
                                  "2009/03/05",
                                  "2009年03月05日",
                                  "03-05 14:07",
                                  "03/05",
                                  "03月05日",
                                  "2009年03月",
                                  "2009-03",
                                  "2009/03",
                                  "09-03-05 14:07",
                                  "09-03-05",
                                  "03-05",
                                  "2009-03-05 14:07:06"};
  // Runs from 0 to 14. The styles are 1 to 13, and the numbers on either side of them give the
  // plain date and time.
  int style = 0;
  for (const char* text : kByStyle) {
    // The parsed text has no leading zeros, so those in the expected texts come from FormatDate.
    EXPECT_EQ(FormatDate(parseMoment("2009-3-5 14:7:6"), style++).text(), text);
  }
  EXPECT_EQ(FormatDate(std::nullopt, 1).text(), "");
}

TEST(Dates, MustExist) {
  EXPECT_TRUE(parseDay("2008/2/29"));
  // Besides days and months outside the calendar, a missing part and anything after the day are
  // refused.
  for (const char* text : {"2009-02-29", "2009-13-01", "2009-00-01", "2009-03", "2009-03-05x", ""}) {
    EXPECT_FALSE(parseDay(text)) << text;
  }
}

TEST(Titles, AreCutByCharacters) {
  // 𠮷 takes four bytes in UTF-8 but counts as one character, so this title has 3 and stays whole.
  // The dots of a cut title come on top of the 3 characters kept.
  EXPECT_EQ(title("关𠮷a", 3), "关𠮷a");
  EXPECT_EQ(title("关𠮷ab", 3), "关𠮷a...");
}

}  // namespace
}  // namespace vardello
