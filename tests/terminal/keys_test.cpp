#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/key_sequences.h"

namespace quorle::platform {
namespace {

using K = DecodedInput::Kind;

DecodedInput code(std::uint8_t c) { return DecodedInput{K::Key, c}; }
// Inputs of the kinds other than Key carry 0 in place of a code.
const DecodedInput kHelp{K::Help, 0};
const DecodedInput kMenu{K::Menu, 0};
const DecodedInput kRefused{K::Refused, 0};
const DecodedInput kDoubleClick{K::DoubleClick, 0};

// The codes that the console's keys queue, which every other test names:
// the program sees these numbers (inkey hands them over as they are).
TEST(KeyCodes, AreThoseOfTheConsolesKeyTable) {
  struct Case {
    const char* key;
    std::uint8_t code;
    int value;
  };
  // The numbers are written out here and not taken from the header, so a changed constant in
  // key_codes.h fails this test.
  const std::vector<Case> table = {
      {"Break", keys::Break, 0x03},         {"Delete", keys::Delete, 0x04},
      {"CtrlE", keys::CtrlE, 0x05},         {"Backspace", keys::Backspace, 0x08},
      {"Tab", keys::Tab, 0x09},             {"Home", keys::Home, 0x0B},
      {"Clear", keys::Clear, 0x0C},         {"Enter", keys::Enter, 0x0D},
      {"Insert", keys::Insert, 0x12},       {"CtrlX", keys::CtrlX, 0x18},
      {"Escape", keys::Escape, 0x1B},       {"Right", keys::Right, 0x1C},
      {"Left", keys::Left, 0x1D},           {"Up", keys::Up, 0x1E},
      {"Down", keys::Down, 0x1F},           {"FirstTyped", keys::FirstTyped, 0x20},
      {"InkeyDelete", keys::InkeyDelete, 0x7F},
  };
  for (const Case& c : table) EXPECT_EQ(c.code, c.value) << c.key;
}

// Every sequence and every capability is one row of the table: a second
// row for the same would never be reached.
TEST(KeySequences, EachFormAndCapabilityIsOneRow) {
  const auto same = [](const KeySequence& a, const KeySequence& b) {
    if (a.form != b.form) return false;
    if (a.form == KeySequence::Form::Terminfo) return a.capability == b.capability;
    return a.final == b.final && (a.number == b.number || a.number == KeySequence::kAnyNumber ||
                                  b.number == KeySequence::kAnyNumber);
  };
  const std::size_t n = std::size(kKeySequences);
  for (std::size_t i = 0; i < n; ++i) {
    const KeySequence& a = kKeySequences[i];
    if (a.form == KeySequence::Form::Terminfo) {
      EXPECT_FALSE(a.capability.empty()) << "row " << i;
    } else {
      // A final byte, or rxvt's '$'.
      EXPECT_TRUE((a.final >= 0x40 && a.final <= 0x7E) || a.final == '$') << "row " << i;
    }
    for (std::size_t j = i + 1; j < n; ++j) EXPECT_FALSE(same(a, kKeySequences[j])) << i << ", " << j;
  }
}

// A sequence that only this terminal's description knows.
const std::vector<TerminalKey> kDescribed = {
    {"\x1BOE", KeyAction{KeyAction::Kind::Code, keys::Clear}},
    {"\x1B[25~", KeyAction{KeyAction::Kind::Nothing, 0}},
};

// Gives all the bytes in one read at 1000 and then lets a second pass. The expire() is what turns
// a lone Escape into the key and drops whatever is still unfinished, so without it the EscapeAlone
// case would come back empty. The decoder has its default delay here, which must stay within 1000
// ms for these cases to hold.
std::vector<DecodedInput> decodeAll(std::string_view bytes) {
  KeyDecoder d("UTF-8", kDescribed);
  std::vector<DecodedInput> out;
  d.feed(bytes, 1000, out);
  d.expire(2000, out);
  return out;
}

struct KeyCase {
  const char* name;
  std::string bytes;
  // Empty when the bytes are read but type nothing.
  std::vector<DecodedInput> expected;
};

// GoogleTest finds this by the argument's type and prints the case's name with a failure; without
// it the parameter would be shown as raw bytes. It has to stay in the namespace of KeyCase to be
// found.
std::ostream& operator<<(std::ostream& os, const KeyCase& c) { return os << c.name; }

class KeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, DecodesToTheConsolesCodes) {
  EXPECT_EQ(decodeAll(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTable,
    testing::Values(
        // Arrows, in the normal and the application cursor forms, with
        // modifiers.
        KeyCase{"UpCsi", "\x1B[A", {code(keys::Up)}},
        KeyCase{"DownSs3", "\x1BOB", {code(keys::Down)}},
        KeyCase{"RightCsi", "\x1B[C", {code(keys::Right)}},
        KeyCase{"LeftShifted", "\x1B[1;2D", {code(keys::Left)}},
        // Home, Shift+Home in xterm's, the linux console's and rxvt's forms.
        KeyCase{"HomeCsi", "\x1B[H", {code(keys::Home)}},
        KeyCase{"HomeSs3", "\x1BOH", {code(keys::Home)}},
        KeyCase{"HomeTilde", "\x1B[1~", {code(keys::Home)}},
        KeyCase{"HomeRxvt", "\x1B[7~", {code(keys::Home)}},
        KeyCase{"CtrlHomeIsHome", "\x1B[1;5H", {code(keys::Home)}},
        KeyCase{"ShiftHome", "\x1B[1;2H", {code(keys::Clear)}},
        KeyCase{"ShiftHomeRxvt", "\x1B[7$", {code(keys::Clear)}},
        KeyCase{"ShiftHomeTilde", "\x1B[1;2~", {code(keys::Clear)}},
        KeyCase{"ClearFromTheDescription", "\x1BOE", {code(keys::Clear)}},
        KeyCase{"Insert", "\x1B[2~", {code(keys::Insert)}},
        KeyCase{"Delete", "\x1B[3~", {code(keys::Delete)}},
        KeyCase{"ShiftDelete", "\x1B[3;2~", {code(keys::Delete)}},
        // Control bytes.
        KeyCase{"BackspaceDel", "\x7F", {code(keys::Backspace)}},
        KeyCase{"BackspaceCtrlH", "\x08", {code(keys::Backspace)}},
        KeyCase{"Enter", "\r", {code(keys::Enter)}},
        KeyCase{"KeypadEnter", "\x1BOM", {code(keys::Enter)}},
        KeyCase{"CtrlC", "\x03", {code(keys::Break)}},
        KeyCase{"CtrlSAndCtrlQ", "\x13\x11", {code(0x13), code(0x11)}},
        KeyCase{"Tab", "\t", {code(keys::Tab)}},
        KeyCase{"ShiftTab", "\x1B[Z", {code(keys::Tab)}},
        KeyCase{"CtrlX", "\x18", {code(keys::CtrlX)}},
        KeyCase{"KeypadDigitApplicationMode", "\x1BOq", {code('1')}},
        // F1 in its forms, the copy menu's keys.
        KeyCase{"F1Ss3", "\x1BOP", {kHelp}},
        KeyCase{"F1Tilde", "\x1B[11~", {kHelp}},
        KeyCase{"F1LinuxConsole", "\x1B[[A", {kHelp}},
        KeyCase{"F1Shifted", "\x1B[1;2P", {kHelp}},
        KeyCase{"F10", "\x1B[21~", {kMenu}},
        KeyCase{"AltSpace", "\x1B ", {kMenu}},
        // Keys without a character give nothing, and are read whole.
        KeyCase{"PageUp", "\x1B[5~x", {code('x')}},
        KeyCase{"End", "\x1B[F", {}},
        KeyCase{"F5", "\x1B[15~", {}},
        KeyCase{"F2", "\x1BOQ", {}},
        KeyCase{"DescribedKeyWithoutCode", "\x1B[25~", {}},
        KeyCase{"FocusReport", "\x1B[I", {}},
        KeyCase{"DeviceReply", "\x1B[?1;2c", {}},
        KeyCase{"CursorReport", "\x1B[12;5R", {}},
        KeyCase{"PasteMarkers", "\x1B[200~ab\x1B[201~", {code('a'), code('b')}},
        KeyCase{"ModifyOtherKeysCtrlC", "\x1B[27;5;99~", {code(keys::Break)}},
        KeyCase{"CsiUCtrlC", "\x1B[99;5u", {code(keys::Break)}},
        // Characters: CP932 bytes, one code each.
        KeyCase{"Ascii", "aZ", {code('a'), code('Z')}},
        KeyCase{"Hiragana", "あ", {code(0x82), code(0xA0)}},
        KeyCase{"CircledDigit", "①", {code(0x87), code(0x40)}},
        KeyCase{"HalfWidthKatakana", "ﾝ", {code(0xDD)}},
        KeyCase{"EmojiIsRefused", "a\xF0\x9F\x98\x80" "b", {code('a'), kRefused, code('b')}},
        KeyCase{"InvalidByteIsRefused", "\xFF", {kRefused}},
        // Control strings, pasted or sent by the terminal: nothing of them
        // is typed.
        KeyCase{"OscEndedByBel", "a\x1B]0;title\x07" "b", {code('a'), code('b')}},
        KeyCase{"OscEndedBySt", "a\x1B]2;title\x1B\\b", {code('a'), code('b')}},
        KeyCase{"OscWithJapanese", "\x1B]0;問題集\x07x", {code('x')}},
        KeyCase{"OscClipboardReply", "\x1B]52;c;" + std::string(300, 'Q') + "\x07x", {code('x')}},
        KeyCase{"Dcs", "\x1BP1$r0m\x1B\\x", {code('x')}},
        KeyCase{"Apc", "\x1B_Gi=31;OK\x1B\\x", {code('x')}},
        KeyCase{"Pm", "\x1B^private\x1B\\x", {code('x')}},
        KeyCase{"Sos", "\x1BXstring\x1B\\x", {code('x')}},
        KeyCase{"DcsEndedByBel", "\x1BPq#0\x07x", {code('x')}},
        KeyCase{"C1OscEndedByC1St", "\xC2\x9D" "0;t\xC2\x9C" "x", {code('x')}},
        KeyCase{"C1DcsEndedByBel", "\xC2\x90" "1$r\x07x", {code('x')}},
        KeyCase{"C1ApcEndedBySt", "\xC2\x9FG\x1B\\x", {code('x')}},
        KeyCase{"AnEscapeSequenceEndsAString", "\x1B]0;t\x1B[Ax", {code(keys::Up), code('x')}},
        KeyCase{"ControlBytesInsideAreSwallowed", "\x1B]0;\x03\x18\r\x07x", {code('x')}},
        KeyCase{"UnterminatedGivesNothing", "\x1B]0;title", {}},
        KeyCase{"C1StOutsideAStringIsRefused", "\xC2\x9C" "x", {kRefused, code('x')}},
        // Escape alone, twice, before a sequence.
        KeyCase{"EscapeAlone", "\x1B", {code(keys::Escape)}},
        KeyCase{"EscapeBeforeArrow", "\x1B\x1B[A", {code(keys::Escape), code(keys::Up)}},
        KeyCase{"EscapeTwice", "\x1B\x1B", {code(keys::Escape), code(keys::Escape)}},
        // Escape, then what starts no sequence (typed within the Escape
        // delay, or Alt with a key): Escape, then the key as it reads alone.
        KeyCase{"EscapeThenLetter", "\x1By", {code(keys::Escape), code('y')}},
        KeyCase{"EscapeThenJapanese", "\x1B\xE3\x81\x82",
                {code(keys::Escape), code(0x82), code(0xA0)}},
        KeyCase{"EscapeThenEnter", "\x1B\r", {code(keys::Escape), code(keys::Enter)}},
        KeyCase{"EscapeThenCtrlC", "\x1B\x03", {code(keys::Escape), code(keys::Break)}},
        KeyCase{"EscapeThenBackspace", "\x1B\x7F", {code(keys::Escape), code(keys::Backspace)}},
        KeyCase{"EscapeThenInvalidByte", "\x1B\xFF", {code(keys::Escape), kRefused}},
        KeyCase{"EscapeThenBackslashIsSt", "\x1B\\x", {code('x')}},
        KeyCase{"EscapeThenC1Osc", "\x1B\xC2\x9D" "0;t\x07x", {code(keys::Escape), code('x')}},
        // What the terminal's sequences start with is still theirs: a
        // sequence that names no key, cut or broken off, gives nothing.
        KeyCase{"UnknownCsiIsReadWhole", "\x1B[5;5Qx", {code('x')}},
        KeyCase{"UnknownSs3IsReadWhole", "\x1BOzx", {code('x')}},
        KeyCase{"BrokenCsiIsDropped", "\x1B[1\x01x", {code(0x01), code('x')}},
        KeyCase{"CutSs3IsDropped", "\x1BO", {}}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// One decoder with a delay of 50 ms and no described sequences, kept for the whole test. Both
// helpers start with an empty list, so each returns just what its own call produced.
class Decoder : public testing::Test {
 protected:
  std::vector<DecodedInput> feed(std::string_view bytes, std::uint64_t at) {
    std::vector<DecodedInput> out;
    decoder.feed(bytes, at, out);
    return out;
  }
  std::vector<DecodedInput> expire(std::uint64_t at) {
    std::vector<DecodedInput> out;
    decoder.expire(at, out);
    return out;
  }
  KeyDecoder decoder{"UTF-8", {}, 50};
};

TEST_F(Decoder, EscapeWaitsItsDelayForTheRestOfASequence) {
  EXPECT_TRUE(feed("\x1B", 100).empty());
  // 100 plus the delay of 50. At 149 the Escape is still pending, so the bytes after it can join
  // it to make Up.
  EXPECT_EQ(decoder.deadline(), 150u);
  EXPECT_TRUE(expire(149).empty());
  EXPECT_EQ(feed("[", 120), std::vector<DecodedInput>{});
  EXPECT_EQ(feed("A", 130), std::vector<DecodedInput>{code(keys::Up)});
  // With nothing pending there is no deadline, so a caller has no time to wait for.
  EXPECT_FALSE(decoder.deadline());
}

TEST_F(Decoder, EscapeAloneIsTheKeyOnceItsTimeHasCome) {
  feed("\x1B", 100);
  // The deadline itself counts as expired: 150 is enough, where 149 in the test above was not.
  EXPECT_EQ(expire(150), std::vector<DecodedInput>{code(keys::Escape)});
  EXPECT_FALSE(decoder.deadline());
}

// Escape at a yes/no question, then "y" before the Escape delay is over:
// both keys come, whether the two bytes come in one read or two.
TEST_F(Decoder, EscapeThenAKeyWithinTheDelayIsBothKeys) {
  EXPECT_TRUE(feed("\x1B", 100).empty());
  EXPECT_EQ(feed("y", 120), (std::vector<DecodedInput>{code(keys::Escape), code('y')}));
  EXPECT_FALSE(decoder.deadline());
  EXPECT_EQ(feed("\x1By", 200), (std::vector<DecodedInput>{code(keys::Escape), code('y')}));
  // A character in pieces after the Escape: the Escape at once, the
  // character once it is whole.
  EXPECT_EQ(feed("\x1B\xE3", 300), std::vector<DecodedInput>{code(keys::Escape)});
  EXPECT_EQ(feed("\x81\x82", 301), (std::vector<DecodedInput>{code(0x82), code(0xA0)}));
}

TEST_F(Decoder, ACutSequenceIsDroppedAndWhatFollowsIsTyped) {
  feed("\x1B[1;", 100);
  // The unfinished bytes vanish as a whole; they become neither an Escape key nor the characters
  // [1; typed one by one. The 5 that comes later would be a valid parameter of the sequence, so
  // getting it as a character proves that the sequence was forgotten.
  EXPECT_TRUE(expire(150).empty());
  EXPECT_EQ(feed("5", 400), std::vector<DecodedInput>{code('5')});
}

TEST_F(Decoder, ACharacterInPiecesIsJoined) {
  EXPECT_TRUE(feed("\xE3", 100).empty());
  EXPECT_TRUE(feed("\x81", 101).empty());
  // The three bytes are あ in UTF-8. Nothing is given until the last one, and then both CP932 bytes
  // come at once.
  EXPECT_EQ(feed("\x82", 102), (std::vector<DecodedInput>{code(0x82), code(0xA0)}));
}

TEST_F(Decoder, TheFirstBytesOfACharacterAloneAreRefused) {
  feed("\xE3\x81", 100);
  // Two bytes are waiting, but they belong to one character, so there is one refusal and not two.
  EXPECT_EQ(expire(150), std::vector<DecodedInput>{kRefused});
}

TEST_F(Decoder, AnOverlongSequenceIsDroppedWholeHoweverItIsCut) {
  // 86 bytes: 4 for the start, 80 digits and the two at the end. It has the form of a Delete
  // sequence with a modifier, so a decoder that gave up too early would type the remaining digits,
  // and one that read it to the end might give a key.
  const std::string junk = "\x1B[3;" + std::string(80, '5') + "2~";
  // The cuts fall early, late, just before the closing ~ and after it. The values are all spelled
  // as std::size_t because a braced list in a range-for needs one type.
  for (std::size_t cut : {std::size_t{10}, std::size_t{70}, junk.size() - 1, junk.size()}) {
    KeyDecoder d("UTF-8", {});
    std::vector<DecodedInput> out;
    d.feed(junk.substr(0, cut), 100, out);
    d.feed(junk.substr(cut) + "z", 101, out);
    EXPECT_EQ(out, std::vector<DecodedInput>{code('z')}) << "cut at " << cut;
    // No expire() was called, so it is the ~ that ended the dropping and not the time.
    EXPECT_FALSE(d.deadline());
  }
}

// Control strings cut at every byte come to the same keys as uncut: the
// string's bytes, its end included, give nothing wherever the reads cut them.
TEST(DecoderStrings, GiveNothingHoweverTheReadsCutThem) {
  struct Case {
    const char* codeset;
    std::string bytes;
    std::vector<DecodedInput> expected;
  };
  // What starts a string depends on the codeset. The byte 9D opens one by itself in EUC-JP and as
  // C2 9D in UTF-8, but in SHIFT_JIS it is the first byte of a two-byte character, so 9D 40 is
  // typed. The fifth case has an escape sequence inside a string: it ends the string and still
  // counts as Up.
  const Case cases[] = {
      {"UTF-8", "a\x1B]0;タイトル\x07" "b", {code('a'), code('b')}},
      {"UTF-8", "a\x1B]2;t\x1B\\b", {code('a'), code('b')}},
      {"UTF-8", "\x1BP" + std::string(100, '5') + "\x1B\\b", {code('b')}},
      {"UTF-8", "\xC2\x9D" "0;\xC2\x9C\xC2\x9D\xC2\x9C" "b", {code('b')}},
      {"UTF-8", "\x1B_x\x1B[Ab", {code(keys::Up), code('b')}},
      {"EUC-JP", "\x9D" "0;\xA4\xA2\x9C" "b\x90q\x07" "c", {code('b'), code('c')}},
      {"SHIFT_JIS", "\x1B]0;\x82\xA0\x07\x9D\x40", {code(0x9D), code(0x40)}},
  };
  for (const Case& c : cases) {
    // Both ends are included, so one of the two reads is empty at the first and the last cut; an
    // empty read must change nothing.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      SCOPED_TRACE(std::string(c.codeset) + " cut at " + std::to_string(cut));
      // A new decoder for each cut, since state left by one cut would spoil the next.
      KeyDecoder d(c.codeset, {});
      std::vector<DecodedInput> out;
      d.feed(c.bytes.substr(0, cut), 100, out);
      d.feed(c.bytes.substr(cut), 101, out);
      d.expire(1000, out);
      EXPECT_EQ(out, c.expected);
      EXPECT_FALSE(d.deadline());
    }
  }
}

TEST(DecoderStrings, AStringThatStopsComingIsOverAtTheEscapeDelay) {
  KeyDecoder d("UTF-8", {}, 50);
  std::vector<DecodedInput> out;
  d.feed("\x1B]0;ti", 100, out);
  EXPECT_EQ(d.deadline(), 150u) << "an open string waits for its end";
  d.feed("tl", 120, out);
  // Each read moves the deadline to its own time plus 50: 120 gives 170, and the e at 169 gives
  // 219. A long string that arrives slowly is therefore not cut short.
  EXPECT_EQ(d.deadline(), 170u) << "as long as its bytes keep coming";
  d.expire(169, out);
  d.feed("e", 169, out);
  d.expire(218, out);
  EXPECT_EQ(d.deadline(), 219u);
  d.expire(219, out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(d.deadline()) << "the string is over";
  // What comes after the delay is typed; the late end is a control key.
  d.feed("xy\x07z", 400, out);
  EXPECT_EQ(out, (std::vector<DecodedInput>{code('x'), code('y'), code(0x07), code('z')}));

  // A string's start that waited for a longer key of the description is
  // over at once when its time comes.
  KeyDecoder described("UTF-8", {{"\x1B]9~", KeyAction{}}}, 50);
  described.feed("\x1B]", 100, out);
  EXPECT_EQ(described.deadline(), 150u);
  described.expire(150, out);
  EXPECT_FALSE(described.deadline());
  described.feed("q", 151, out);
  // The list still holds the keys from above, the last of them z, so a q that went missing would
  // show here.
  EXPECT_EQ(out.back(), code('q'));
}

// Two reads of mouse reports, gapMs apart. The first read must give nothing by itself, whatever
// the second brings.
struct ClickCase {
  const char* name;
  std::string first, second;
  std::uint64_t gapMs;
  bool doubleClick;
};

std::ostream& operator<<(std::ostream& os, const ClickCase& c) { return os << c.name; }

class Clicks : public testing::TestWithParam<ClickCase> {};

TEST_P(Clicks, TwoPressesOnOneCellInTimeAreADoubleClick) {
  const ClickCase& c = GetParam();
  KeyDecoder d("UTF-8", {});
  std::vector<DecodedInput> out;
  d.feed(c.first, 1000, out);
  EXPECT_TRUE(out.empty());
  d.feed(c.second, 1000 + c.gapMs, out);
  EXPECT_EQ(out, c.doubleClick ? std::vector<DecodedInput>{kDoubleClick}
                               : std::vector<DecodedInput>{});
}

// An SGR report is button;column;row, ending in M for a press and m for a release. The older form
// adds 32 to each number: in "\x1B[M *%" the blank is button 0, * is 42 and so column 10, % is 37
// and so row 5, and # is 35, a release. Columns 10 and 11 still count as one place while 10 and 20
// do not, and the time limit lies between 300 and 600 ms.
INSTANTIATE_TEST_SUITE_P(
    Mouse, Clicks,
    testing::Values(
        ClickCase{"SgrLeft", "\x1B[<0;10;5M\x1B[<0;10;5m", "\x1B[<0;10;5M", 300, true},
        ClickCase{"SgrRight", "\x1B[<2;10;5M", "\x1B[<2;11;5M", 100, true},
        ClickCase{"TooSlow", "\x1B[<0;10;5M", "\x1B[<0;10;5M", 600, false},
        ClickCase{"OtherCell", "\x1B[<0;10;5M", "\x1B[<0;20;5M", 100, false},
        ClickCase{"OtherButton", "\x1B[<0;10;5M", "\x1B[<2;10;5M", 100, false},
        ClickCase{"WheelIsNoClick", "\x1B[<64;10;5M", "\x1B[<64;10;5M", 100, false},
        ClickCase{"LegacyReport", "\x1B[M *%\x1B[M#*%", "\x1B[M *%", 200, true}),
    [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST(DecoderMouse, AReportWaitedOnIsStillOnePress) {
  // The terminal's description has a longer sequence that starts like the
  // report: the report waits for the next byte, and is read only once.
  KeyDecoder d("UTF-8", {{"\x1B[M !!Z", KeyAction{}}});
  std::vector<DecodedInput> out;
  d.feed("\x1B[M !!", 1000, out);
  EXPECT_TRUE(out.empty());
  d.feed("x", 1001, out);
  // Had the report been counted on both reads, it would look like two presses on one cell 1 ms
  // apart, and a double click would stand before the x.
  EXPECT_EQ(out, std::vector<DecodedInput>{code('x')});
}

TEST(DecoderCharsets, ShiftJisTerminal) {
  KeyDecoder d("SHIFT_JIS", {});
  std::vector<DecodedInput> out;
  d.feed("\x82", 100, out);
  EXPECT_TRUE(out.empty());
  // A0 completes the あ begun by 82. B1 is a half-width katakana, one byte by itself, so it needs
  // no further read.
  d.feed("\xA0\xB1", 101, out);
  EXPECT_EQ(out, (std::vector<DecodedInput>{code(0x82), code(0xA0), code(0xB1)}));
}

TEST(DecoderCharsets, EucJpTerminal) {
  KeyDecoder d("EUC-JP", {});
  std::vector<DecodedInput> out;
  // A4 A2 is あ. 8E announces a half-width katakana, so 8E DD becomes the one code DD.
  d.feed("\xA4\xA2\x8E\xDD", 100, out);
  EXPECT_EQ(out, (std::vector<DecodedInput>{code(0x82), code(0xA0), code(0xDD)}));
}

TEST(DecoderCharsets, AsciiTerminalRefusesEverythingElse) {
  KeyDecoder d("ANSI_X3.4-1968", {});
  std::vector<DecodedInput> out;
  d.feed("a\xE3\x81\x82", 100, out);
  d.expire(1000, out);
  // front() needs an element, hence the ASSERT. How many refusals the three bytes give is left
  // open; what matters is that none of them is typed.
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front(), code('a'));
  for (std::size_t i = 1; i < out.size(); ++i) EXPECT_EQ(out[i], kRefused);
}

}  // namespace
}  // namespace quorle::platform
