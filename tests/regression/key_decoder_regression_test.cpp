// The key decoder gives the same keys however the terminal's reads cut the
// bytes. Found by fuzz_key_decoder:
//   - a control sequence longer than any key (more than 64 bytes) was dropped
//     only up to the end of the read that held its start, so the rest of it,
//     arriving in the next read, was typed as characters into the line; and
//     the same sequence arriving whole in one read was read as a key;
//   - of two keys of the terminal's description where one sequence begins
//     the other, the shorter was taken as soon as it was there, even when
//     the rest of the longer one was on its way in the next read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/terminal_keys.h"

namespace quorle::platform {
namespace {

DecodedInput key(std::uint8_t c) { return DecodedInput{DecodedInput::Kind::Key, c}; }

std::vector<DecodedInput> decode(const std::string& bytes, std::size_t cut,
                                 std::vector<TerminalKey> described = {}) {
  KeyDecoder decoder("UTF-8", std::move(described));
  std::vector<DecodedInput> out;
  decoder.feed(std::string_view(bytes).substr(0, cut), 1000, out);
  decoder.feed(std::string_view(bytes).substr(cut), 1000, out);
  decoder.expire(100000, out);
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  // Bytes of the sequence that must never come out as keys.
  std::string inside;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

class OverlongSequence : public testing::TestWithParam<Case> {};

TEST_P(OverlongSequence, GivesTheSameKeysWhereverTheReadsCutIt) {
  const Case& c = GetParam();
  const std::vector<DecodedInput> whole = decode(c.bytes, c.bytes.size());
  // No key is that long: nothing from inside it is typed, and no key comes
  // of it; the Enter after it, which no sequence takes, comes through.
  ASSERT_FALSE(whole.empty());
  EXPECT_EQ(whole.back(), key(keys::Enter));
  for (const DecodedInput& d : whole) {
    EXPECT_EQ(d.kind, DecodedInput::Kind::Key);
    EXPECT_EQ(c.inside.find(static_cast<char>(d.code)), std::string::npos) << int(d.code);
    EXPECT_NE(d.code, keys::Delete);
  }
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{40}, std::size_t{66},
                          std::size_t{70}, c.bytes.size() - 3, c.bytes.size() - 2}) {
    EXPECT_EQ(decode(c.bytes, cut), whole) << "reads cut after " << cut << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fuzzed, OverlongSequence,
    testing::Values(
        // Parameters without end, then Delete's final byte.
        Case{"LongParameters", "\x1B[" + std::string(70, '0') + "3~\r", "03"},
        // Intermediate bytes without end, broken off by a parameter byte.
        Case{"LongIntermediates", "\x1B[2" + std::string(70, '!') + "1\r", "!2"},
        // A private marker: rxvt's '$' is then an intermediate byte.
        Case{"LongPrivate", "\x1B[?" + std::string(70, '1') + "$~\r", "?1$"},
        // Without a marker, rxvt's '$' ends the sequence.
        Case{"LongRxvt", "\x1B[" + std::string(70, '2') + "$\r", "2"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(DescribedKeys, TheLongerOfTwoSequencesWinsWhereverTheReadsCutIt) {
  const KeyAction insert{KeyAction::Kind::Code, keys::Insert};
  const KeyAction help{KeyAction::Kind::Help, 0};
  const std::vector<TerminalKey> described = {{"\x1B[5", insert}, {"\x1B[5;7~", help}};
  const std::string bytes = "\x1B[5;7~a";
  const std::vector<DecodedInput> expected = {DecodedInput{DecodedInput::Kind::Help, 0}, key('a')};
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    EXPECT_EQ(decode(bytes, cut, described), expected) << "reads cut after " << cut << " bytes";
  }
  // The shorter one alone, with nothing after it in time, is its own key.
  EXPECT_EQ(decode("\x1B[5", 2, described), std::vector<DecodedInput>{key(keys::Insert)});
}

}  // namespace
}  // namespace quorle::platform
