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

TEST(EncodingTest, AConversionThatStoppedLeavesNothingForTheNext) {
  // A refused character, a text cut inside a character, then whole texts.
  EXPECT_THROW(utf8ToCp932("a😀"), std::invalid_argument);
  EXPECT_EQ(utf8ToCp932("①"), "\x87\x40");
  EXPECT_THROW(utf8ToCp932("\xE3\x81"), std::invalid_argument);
  EXPECT_EQ(utf8ToCp932("あ"), "\x82\xA0");
  EXPECT_EQ(cp932ToUtf8("\x82"), "\xEF\xBF\xBD");
  EXPECT_EQ(cp932ToUtf8("\xA0\x82\xA0"), "\xEF\xBF\xBDあ");
  EXPECT_EQ(cp932ToUtf8("\x82\xA0"), "あ");
}

TEST(EncodingTest, InvalidCp932BytesBecomeReplacementCharacters) {
  EXPECT_EQ(cp932ToUtf8("\x80"), "\xEF\xBF\xBD");
  EXPECT_EQ(cp932ToUtf8("a\x87"), "a\xEF\xBF\xBD");  // a lead byte at the end
}


// Stepping through CP932 text. "あ" is 82 A0, "い" 82 A2; "ｱ" and "ｲ" (B1,
// B2) are half-width katakana: one byte each; in 82 82 A0 the second 82 is
// the trail byte of the first, though it looks like a lead byte.
const std::string kA = "\x82\xA0", kI = "\x82\xA2", kHalfA = "\xB1", kHalfI = "\xB2";
const std::string kTrailLikeLead = "\x82\x82\xA0";

TEST(EncodingTest, CharacterLength) {
  struct Case {
    std::string text;
    std::size_t at, length;
  };
  const std::vector<Case> cases = {
      {"a", 0, 1},
      {kA, 0, 2},
      {"\x82", 0, 1},           // a lead byte at the very end stands alone
      {"a\x82", 1, 1},
      {"\x82 ", 0, 2},          // a lead byte takes whatever byte follows
      {kHalfA + kHalfI, 0, 1},  // half-width katakana
      {"\x80\x40", 0, 1},       // 0x80 and 0xA0 are no lead bytes
      {"\xA0\x40", 0, 1},
      {"\x9F\x40", 0, 2},       // the ends of both lead ranges
      {"\xE0\x40", 0, 2},
      {"\xFC\x40", 0, 2},
      {"\xFD\x40", 0, 1},
      {kTrailLikeLead, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cp932ToUtf8(c.text) + " at " + std::to_string(c.at));
    EXPECT_EQ(characterLength(c.text, c.at), c.length);
  }
}

TEST(EncodingTest, PreviousCharacterWalksFromTheStart) {
  struct Case {
    std::string text;
    std::size_t at, previous;
  };
  const std::vector<Case> cases = {
      {"abc", 0, 0},
      {"abc", 2, 1},
      {"a" + kA + "b", 3, 1},
      {"a" + kA + "b", 4, 3},
      {"a" + kA + "b", 2, 1},          // inside a character: its start
      {kTrailLikeLead, 3, 2},
      {kTrailLikeLead, 2, 0},
      {"a\x82", 2, 1},                 // a lead byte at the end
      {kHalfA + kA, 3, 1},
      {kHalfA + kHalfI, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cp932ToUtf8(c.text) + " at " + std::to_string(c.at));
    EXPECT_EQ(previousCharacter(c.text, c.at), c.previous);
  }
}

TEST(EncodingTest, FittingBytesNeverSplitACharacter) {
  struct Case {
    std::string text;
    std::size_t cells, bytes;
  };
  const std::vector<Case> cases = {
      {"", 5, 0},
      {"abc", 0, 0},
      {kA, 0, 0},
      {"abc", 2, 2},
      {"abc", 9, 3},
      {kA + kI, 3, 2},
      {kA + kI, 4, 4},
      {"a" + kA, 2, 1},
      {"a" + kA, 3, 3},
      {kA, 1, 0},
      {kHalfA + kHalfI, 1, 1},
      {"a\x82", 2, 2},          // a lead byte at the end takes one cell
      {kTrailLikeLead, 1, 0},
      {kTrailLikeLead, 2, 2},
      {kTrailLikeLead, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cp932ToUtf8(c.text) + " in " + std::to_string(c.cells));
    EXPECT_EQ(fittingBytes(c.text, c.cells), c.bytes);
  }
}

TEST(EncodingTest, DoubleByteCharacterNeedsALeadAndATrailByte) {
  struct Case {
    std::string text;
    bool pair;
  };
  const std::vector<Case> cases = {
      {kA, true},
      {"\x81\x40", true},   // the lowest trail byte
      {"\x9F\xFC", true},   // the highest
      {"\xFC\x7E", true},
      {"\x82\x7F", false},  // 0x7F is no trail byte
      {"\x82\x3F", false},
      {"\x82\xFD", false},
      {"\x82 ", false},
      {"\x82", false},       // nothing after the lead byte
      {"\xFD\x40", false},  // no lead byte
      {kHalfA + kHalfI, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    EXPECT_EQ(isDoubleByteAt(c.text, 0), c.pair);
  }
  EXPECT_TRUE(isDoubleByteAt("a" + kA, 1));
  EXPECT_FALSE(isDoubleByteAt(kA + "a", 1));  // 0xA0 is no lead byte
}

}  // namespace
}  // namespace quorle
