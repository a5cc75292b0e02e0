/*
 * Runs the Iconv wrapper on short CP932, UTF-8 and ISO-2022-JP texts and compares three things:
 * why a conversion stopped, how many input bytes it used, and what it appended to the caller's
 * string. Several tests reuse one converter, since a stopped conversion must not affect the next.
 * The others cover an unknown character set and moving a converter.
 */
#include "runtime/iconv.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quorle {
namespace {

TEST(IconvTest, WhereAConversionStops) {
  struct Case {
    const char* name;
    const char *to, *from;
    std::string in;
    Iconv::Stop stop;
    // Input bytes converted before the stop. "a①ｱ" uses 1 + 3 + 3 = 7; a refused or cut character
    // is not counted, so "a\xE3\x81" uses 1.
    std::size_t used;
    std::string out;  // what came before the stop
  };
  const std::vector<Case> cases = {
      {"All", "CP932", "UTF-8", "a①ｱ", Iconv::Stop::End, 7, "a\x87\x40\xB1"},
      {"Empty", "CP932", "UTF-8", "", Iconv::Stop::End, 0, ""},
      {"CharacterTheTargetLacks", "CP932", "UTF-8", "ab😀c", Iconv::Stop::Invalid, 2, "ab"},
      {"InvalidSource", "UTF-8", "CP932", "a\x80" "b", Iconv::Stop::Invalid, 1, "a"},
      {"CutCharacter", "CP932", "UTF-8", "a\xE3\x81", Iconv::Stop::Incomplete, 1, "a"},
      {"LeadByteAtTheEnd", "UTF-8", "CP932", "a\x82", Iconv::Stop::Incomplete, 1, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Iconv iconv(c.to, c.from);
    std::string out;
    const Iconv::Result r = iconv.convert(c.in, out);
    EXPECT_EQ(r.stop, c.stop);
    EXPECT_EQ(r.used, c.used);
    EXPECT_EQ(out, c.out);
  }
}

TEST(IconvTest, OutputIsAppendedHoweverLong) {
  Iconv iconv("UTF-8", "CP932");
  std::string in;
  for (int i = 0; i < 1000; ++i) in += "\x82\xA0";  // あ: 3 bytes of UTF-8 each
  std::string out = "x";
  EXPECT_EQ(iconv.convert(in, out).stop, Iconv::Stop::End);
  // The "x" already there plus 1000 times 3 bytes.
  ASSERT_EQ(out.size(), 3001u);
  EXPECT_EQ(out.substr(0, 7), "x\xE3\x81\x82\xE3\x81\x82");
}

TEST(IconvTest, EachConversionStartsFromTheInitialState) {
  Iconv iconv("CP932", "UTF-8");
  std::string out;
  EXPECT_EQ(iconv.convert("\xE3\x81", out).stop, Iconv::Stop::Incomplete);
  EXPECT_EQ(iconv.convert("\xE3\x81\x82", out).stop, Iconv::Stop::End);
  // Both calls append to the same string, so this also shows that the cut character left no
  // output.
  EXPECT_EQ(out, "\x82\xA0");

  // A target with shift states is brought back to the initial one at the end.
  Iconv jis("ISO-2022-JP", "UTF-8");
  std::string first, second;
  EXPECT_EQ(jis.convert("あ", first).stop, Iconv::Stop::End);
  // ESC $ B selects the two-byte set, 24 22 is あ, and ESC ( B returns to ASCII.
  EXPECT_EQ(first, "\x1B$B$\"\x1B(B");
  EXPECT_EQ(jis.convert("a", second).stop, Iconv::Stop::End);
  EXPECT_EQ(second, "a");
}

TEST(IconvTest, AnUnknownConversion) {
  EXPECT_FALSE(Iconv::open("NO-SUCH-SET", "UTF-8").has_value());
  try {
    Iconv iconv("NO-SUCH-SET", "UTF-8");
    ADD_FAILURE() << "opened";
  } catch (const std::runtime_error& e) {
    // The constructor takes the target first, but the message names the source first.
    EXPECT_STREQ(e.what(), "no conversion from UTF-8 to NO-SUCH-SET");
  }
}

TEST(IconvTest, MovedTheDescriptorGoesAlong) {
  std::optional<Iconv> opened = Iconv::open("CP932", "UTF-8");
  ASSERT_TRUE(opened.has_value());
  Iconv moved = std::move(*opened);
  opened.reset();  // the moved-from object closes nothing
  Iconv other("UTF-8", "CP932");
  // The target already holds a converter for the opposite direction; the CP932 bytes below show
  // that it was replaced.
  other = std::move(moved);
  std::string out;
  EXPECT_EQ(other.convert("①", out).stop, Iconv::Stop::End);
  EXPECT_EQ(out, "\x87\x40");
}

}  // namespace
}  // namespace quorle
