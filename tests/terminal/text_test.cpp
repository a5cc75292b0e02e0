/*
 * Checks conversion in both directions between CP932 and the locale's character set.
 * CellTextConverter turns a byte, or a lead and trail pair, into a glyph for the terminal or a
 * placeholder; InputCharConverter takes one character off the front of typed bytes and tells
 * whether CP932 has it. The tables hold single cases, each with a converter of its own; the loops
 * then go through whole ranges of bytes and put many characters through one converter.
 */
#include "platform/terminal_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/encoding.h"

namespace quorle::platform {
namespace {

struct CellCase {
  const char* name;
  std::string cp932;  // one byte, or a lead and a trail byte
  const char* codeset;
  std::optional<std::string> shown;  // nothing: a placeholder
  // Set for characters of ambiguous width, which some terminals draw one column wide and others
  // two. It is not compared for a placeholder.
  bool mayDisagree = false;
};

// GoogleTest prints a parameter with this operator; without one it would dump the object's bytes.
std::ostream& operator<<(std::ostream& os, const CellCase& c) { return os << c.name; }

// The plain TESTs below share this name but not the fixture: the table's tests are registered
// under Cells/CellConversion.
class CellConversion : public testing::TestWithParam<CellCase> {};

TEST_P(CellConversion, GivesTheTerminalsBytesOrAPlaceholder) {
  const CellCase& c = GetParam();
  CellTextConverter text(c.codeset);
  const Glyph& g = c.cp932.size() == 1
                       ? text.single(static_cast<std::uint8_t>(c.cp932[0]))
                       : text.pair(static_cast<std::uint8_t>(c.cp932[0]),
                                   static_cast<std::uint8_t>(c.cp932[1]));
  if (!c.shown) {
    EXPECT_FALSE(g.shown()) << "shown as " << testing::PrintToString(std::string(g.text()));
    return;
  }
  ASSERT_TRUE(g.shown());
  EXPECT_EQ(std::string(g.text()), *c.shown);
  EXPECT_EQ(g.mayDisagree, c.mayDisagree);
}

// Spelt as CP932 bytes, so the cases do not rest on utf8ToCp932.
const std::string kA = "\x82\xA0";       // あ
const std::string kCircled1 = "\x87\x40";  // ①
const std::string kCircle = "\x81\x9B";    // ○
const std::string kAlpha = "\x83\xBF";     // α
const std::string kBox = "\x84\x9F";       // ─

// One character has different bytes in each set: ① is 87 40 in Shift_JIS, AD A1 in EUC-JP and
// three bytes in UTF-8. The Nul case builds its string by count because a literal "\0" would give
// an empty one, and the test calls single() only for a size of one.
INSTANTIATE_TEST_SUITE_P(
    Cells, CellConversion,
    testing::Values(
        CellCase{"AsciiUtf8", "A", "UTF-8", "A"},
        CellCase{"AsciiEucJp", "A", "EUC-JP", "A"},
        CellCase{"BackslashUtf8", "\\", "UTF-8", "\\"},
        CellCase{"HalfWidthKatakanaUtf8", "\xB1", "UTF-8", "ｱ"},
        CellCase{"HalfWidthKatakanaShiftJis", "\xB1", "SHIFT_JIS", "\xB1"},
        CellCase{"HalfWidthKatakanaEucJp", "\xB1", "EUC-JP", "\x8E\xB1"},
        CellCase{"HalfWidthKatakanaAscii", "\xB1", "ANSI_X3.4-1968", std::nullopt},
        CellCase{"HiraganaUtf8", kA, "UTF-8", "あ"},
        CellCase{"HiraganaShiftJis", kA, "SHIFT_JIS", "\x82\xA0"},
        CellCase{"HiraganaEucJp", kA, "EUC-JP", "\xA4\xA2"},
        CellCase{"HiraganaAscii", kA, "ANSI_X3.4-1968", std::nullopt},
        CellCase{"CircledDigitUtf8IsAmbiguous", kCircled1, "UTF-8", "①", true},
        CellCase{"CircledDigitEucJpMs", kCircled1, "EUC-JP", "\xAD\xA1", true},
        CellCase{"CircledDigitShiftJis", kCircled1, "SHIFT_JIS", "\x87\x40", true},
        CellCase{"CircledDigitMissingFromAscii", kCircled1, "ANSI_X3.4-1968", std::nullopt},
        CellCase{"WhiteCircleUtf8IsAmbiguous", kCircle, "UTF-8", "○", true},
        CellCase{"WhiteCircleEucJp", kCircle, "EUC-JP", "\xA1\xFB", true},
        CellCase{"GreekIsAmbiguous", kAlpha, "UTF-8", "α", true},
        CellCase{"BoxDrawingIsAmbiguous", kBox, "UTF-8", "─", true},
        CellCase{"FullwidthLetterIsWide", "\x82\x60", "UTF-8", "Ａ"},
        CellCase{"Escape", "\x1B", "UTF-8", std::nullopt},
        CellCase{"Bell", "\x07", "UTF-8", std::nullopt},
        CellCase{"Nul", std::string(1, '\0'), "UTF-8", std::nullopt},
        CellCase{"Delete", "\x7F", "UTF-8", std::nullopt},
        CellCase{"Byte80", "\x80", "UTF-8", std::nullopt},
        CellCase{"ByteA0", "\xA0", "UTF-8", std::nullopt},
        CellCase{"ByteFD", "\xFD", "UTF-8", std::nullopt},
        CellCase{"LeadByteAlone", "\x82", "UTF-8", std::nullopt},
        CellCase{"UnassignedPair", "\x85\x40", "UTF-8", std::nullopt},
        CellCase{"TrailOutOfRange", "\x82\x20", "UTF-8", std::nullopt}),
    [](const testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

TEST(CellConversion, EveryGlyphOfEverySetIsFreeOfControlBytes) {
  for (const char* codeset : {"UTF-8", "SHIFT_JIS", "EUC-JP", "ANSI_X3.4-1968"}) {
    CellTextConverter text(codeset);
    auto check = [&](const Glyph& g, int lead, int trail) {
      for (char ch : g.text()) {
        // Where char is signed, a byte such as E3 would be negative and count as below 0x20. Bytes
        // from 0x80 up are let through, since multibyte characters are made of them.
        auto b = static_cast<unsigned char>(ch);
        ASSERT_FALSE(b < 0x20 || b == 0x7F) << codeset << " " << lead << " " << trail;
      }
    };
    for (int b = 0; b < 256; ++b) check(text.single(static_cast<std::uint8_t>(b)), b, -1);
    // The range takes in A0 to DF, which are no lead bytes in CP932, and the loop inside takes in
    // trails that can follow none. What such pairs give must be free of control bytes too.
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      for (int trail = 0; trail < 256; ++trail) {
        check(text.pair(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)), lead,
              trail);
      }
    }
  }
}

TEST(CellConversion, OneConverterKeepsEachCharacterApart) {
  // Neighbours in every direction of the cache: the first and last lead
  // and trail bytes, the same trail under other leads, unassigned pairs.
  const std::vector<std::string> pairs = {
      "\x81\x40", "\x81\xFC", "\x82\xA0", "\x83\x41", "\x83\xBF", "\x84\x9F",
      "\x85\x40", "\x87\x40", "\x8A\xBF", "\x9F\xFC", "\xE0\x40", "\xFC\x4B",
      "\xFC\x40", "\xFC\xFC", "\x82\x40", "\x82\xFC", "\x83\xA0", "\x87\xBF"};
  for (const char* codeset : {"UTF-8", "EUC-JP"}) {
    CellTextConverter shared(codeset);
    // The second round asks for each pair again after all the others have been through the shared
    // converter, so an entry overwritten by another pair would show.
    for (int round = 0; round < 2; ++round) {
      for (const std::string& cp932 : pairs) {
        const auto lead = static_cast<std::uint8_t>(cp932[0]);
        const auto trail = static_cast<std::uint8_t>(cp932[1]);
        // New for each pair, so its answer cannot depend on an earlier one.
        CellTextConverter alone(codeset);
        const Glyph& expected = alone.pair(lead, trail);
        const Glyph& got = shared.pair(lead, trail);
        EXPECT_EQ(std::string(got.text()), std::string(expected.text()))
            << codeset << " " << testing::PrintToString(cp932) << " round " << round;
        EXPECT_EQ(got.mayDisagree, expected.mayDisagree);
      }
    }
  }
}

TEST(CellConversion, SanitisedTextKeepsCharactersAndReplacesControls) {
  CellTextConverter text("UTF-8");
  std::string cp932 = utf8ToCp932("題名") + "\x1B]0;x\x07" + "\x81";
  // ESC, BEL and the last byte, a lead without a trail, give one question mark each.
  EXPECT_EQ(text.sanitised(cp932), "題名?]0;x??");
  // With line breaks kept, CR LF becomes a single "\n"; without, each of the two bytes becomes a
  // mark.
  EXPECT_EQ(text.sanitised("a\r\nb", '?', true), "a\nb");
  EXPECT_EQ(text.sanitised("a\r\nb"), "a??b");
}

struct InputCase {
  const char* name;
  const char* codeset;
  std::string bytes;
  InputChar::Status status;
  // Bytes taken from the input, not bytes of CP932: ① in UTF-8 takes 3 and gives 2.
  std::size_t length;
  std::string cp932;
};

std::ostream& operator<<(std::ostream& os, const InputCase& c) { return os << c.name; }

class TypedCharacter : public testing::TestWithParam<InputCase> {};

TEST_P(TypedCharacter, BecomesCp932OrIsRefused) {
  const InputCase& c = GetParam();
  InputCharConverter conv(c.codeset);
  InputChar r = conv.next(c.bytes);
  EXPECT_EQ(r.status, c.status);
  // While more bytes are awaited there is no length to compare; the 0 in the table is a filler.
  if (c.status != InputChar::Status::Incomplete) {
    EXPECT_EQ(r.length, c.length);
  }
  EXPECT_EQ(r.cp932, c.cp932);
}

using S = InputChar::Status;
// An invalid form costs one byte, so reading can go on at the next: after E3 the "a" is still to
// come. A character CP932 lacks costs its whole length, 2 for é and 4 for the emoji. "\xFF" "a" is
// written in two parts because the hex escape would otherwise take the a as another digit.
INSTANTIATE_TEST_SUITE_P(
    Input, TypedCharacter,
    testing::Values(
        InputCase{"Ascii", "UTF-8", "ab", S::Ok, 1, "a"},
        InputCase{"Hiragana", "UTF-8", "あい", S::Ok, 3, "\x82\xA0"},
        InputCase{"CircledDigit", "UTF-8", "①", S::Ok, 3, "\x87\x40"},
        InputCase{"WaveDashFromAnInputMethod", "UTF-8", "\xE3\x80\x9C", S::Ok, 3, "\x81\x60"},
        InputCase{"HalfWidthKatakana", "UTF-8", "ｱ", S::Ok, 3, "\xB1"},
        InputCase{"FirstBytesOnly", "UTF-8", "\xE3\x81", S::Incomplete, 0, ""},
        InputCase{"NotUtf8", "UTF-8", "\xFF" "a", S::Invalid, 1, ""},
        InputCase{"BrokenSequence", "UTF-8", "\xE3" "a", S::Invalid, 1, ""},
        // Forms that are no Unicode character: a surrogate, beyond U+10FFFF,
        // the old five- and six-byte forms.
        InputCase{"Surrogate", "UTF-8", "\xED\xA0\x80", S::Invalid, 1, ""},
        InputCase{"BeyondUnicode", "UTF-8", "\xF4\x90\x80\x80", S::Invalid, 1, ""},
        InputCase{"FiveByteForm", "UTF-8", "\xF8\x88\x80\x80\x80", S::Invalid, 1, ""},
        InputCase{"SixByteForm", "UTF-8", "\xFC\x84\x80\x80\x80\x80", S::Invalid, 1, ""},
        InputCase{"FiveByteFormCut", "UTF-8", "\xF8\x88\x80", S::Incomplete, 0, ""},
        InputCase{"EmojiCp932Lacks", "UTF-8", "\xF0\x9F\x98\x80", S::Unmappable, 4, ""},
        InputCase{"AccentedLetterCp932Lacks", "UTF-8", "é", S::Unmappable, 2, ""},
        InputCase{"C1ControlIsNoCharacter", "UTF-8", "\xC2\x85", S::Unmappable, 2, ""},
        InputCase{"ShiftJisHiragana", "SHIFT_JIS", "\x82\xA0", S::Ok, 2, "\x82\xA0"},
        InputCase{"ShiftJisLeadOnly", "SHIFT_JIS", "\x82", S::Incomplete, 0, ""},
        InputCase{"ShiftJisCircledDigit", "SHIFT_JIS", "\x87\x40", S::Ok, 2, "\x87\x40"},
        InputCase{"EucJpCircledDigit", "EUC-JP", "\xAD\xA1", S::Ok, 2, "\x87\x40"},
        InputCase{"EucJpHiragana", "EUC-JP", "\xA4\xA2", S::Ok, 2, "\x82\xA0"},
        InputCase{"EucJpHalfWidthKatakana", "EUC-JP", "\x8E\xB1", S::Ok, 2, "\xB1"}),
    [](const testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

// ANSI_X3.4-1968 is glibc's name for the ASCII of the C locale; it has no kind of its own.
TEST(Charset, KindsFromTheLocalesNames) {
  EXPECT_EQ(charsetKind("UTF-8"), CharsetKind::Utf8);
  EXPECT_EQ(charsetKind("utf8"), CharsetKind::Utf8);
  EXPECT_EQ(charsetKind("SHIFT_JIS"), CharsetKind::ShiftJis);
  EXPECT_EQ(charsetKind("EUC-JP"), CharsetKind::EucJp);
  EXPECT_EQ(charsetKind("ANSI_X3.4-1968"), CharsetKind::Other);
}

}  // namespace
}  // namespace quorle::platform
