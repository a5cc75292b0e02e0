#include "runtime/encoding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace quorle {
namespace {

TEST(EncodingTest, RoundTripsOfTheEditorsCharacters) {
  struct Case {
    std::string utf8;
    std::string cp932;
  };
  const std::vector<Case> cases = {
      {"①", "\x87\x40"},  // the choice marks are NEC row 13
      {"⑤", "\x87\x44"},
      {"ﾝ", "\xDD"},      // half-width katakana: one byte
      {"･", "\xA5"},
      {"ン", "\x83\x93"},
      {"Ｙ", "\x82\x78"},
      {"問題文", "\x96\xE2\x91\xE8\x95\xB6"},
      {"A\r\n", "A\r\n"},
      {std::string("\0", 1), std::string("\0", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(utf8ToCp932(c.utf8), c.cp932);
    EXPECT_EQ(cp932ToUtf8(c.cp932), c.utf8);
  }
}

TEST(EncodingTest, ACharacterCp932LacksIsRefused) {
  EXPECT_THROW(utf8ToCp932("😀"), std::invalid_argument);
}

TEST(EncodingTest, InvalidCp932BytesBecomeReplacementCharacters) {
  EXPECT_EQ(cp932ToUtf8("\x80"), "\xEF\xBF\xBD");
  EXPECT_EQ(cp932ToUtf8("a\x87"), "a\xEF\xBF\xBD");  // a lead byte at the end
}

}  // namespace
}  // namespace quorle
