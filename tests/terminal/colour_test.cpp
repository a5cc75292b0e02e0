#include "platform/terminal_colour.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quorle::platform {
namespace {

TEST(ColourMode, FromWhatTheTerminalSays) {
  // With an empty string the third argument alone decides between Direct here and Palette256
  // below. The strings "truecolor" and "24bit" also give Direct, even with a count of 8, but not
  // when the count is -1 and the second argument false.
  EXPECT_EQ(chooseColourMode(256, true, true, ""), ColourMode::Direct);
  EXPECT_EQ(chooseColourMode(256, true, false, "truecolor"), ColourMode::Direct);
  EXPECT_EQ(chooseColourMode(8, true, false, "24bit"), ColourMode::Direct);
  EXPECT_EQ(chooseColourMode(256, true, false, ""), ColourMode::Palette256);
  EXPECT_EQ(chooseColourMode(16, true, false, ""), ColourMode::Palette16);
  EXPECT_EQ(chooseColourMode(8, true, false, ""), ColourMode::Palette8);
  EXPECT_EQ(chooseColourMode(-1, false, false, "truecolor"), ColourMode::Monochrome);
  EXPECT_EQ(chooseColourMode(2, true, false, ""), ColourMode::Monochrome);
}

struct NearestCase {
  ColourMode mode;
  Rgb colour;
  int index;
};

class Nearest : public testing::TestWithParam<NearestCase> {};

// e.g. Palette16_FF0000: the palette and the colour asked for.
std::string nameOf(const NearestCase& c) {
  static constexpr const char* kModes[] = {"Direct", "Palette256", "Palette16", "Palette8",
                                           "Monochrome"};
  char rgb[8];
  std::snprintf(rgb, sizeof rgb, "%02X%02X%02X", c.colour.r, c.colour.g, c.colour.b);
  return std::string(kModes[static_cast<int>(c.mode)]) + "_" + rgb;
}

std::string nearestCaseName(const testing::TestParamInfo<NearestCase>& info) {
  return nameOf(info.param);
}

// What GoogleTest prints of the case, and so CTest lists: its name.
void PrintTo(const NearestCase& c, std::ostream* os) { *os << nameOf(c); }

// The 256-colour cases expect indexes from 16 up, in the colour cube and the gray ramp: white is
// 16 + 36*5 + 6*5 + 5 = 231, not 15. Gray 128 is exactly ramp step 12, (128 - 8) / 10, hence 232 +
// 12 = 244. With eight colours silver and white both end at 7.
TEST_P(Nearest, TheConsolesColoursOnEachPalette) {
  EXPECT_EQ(nearestIndex(GetParam().mode, GetParam().colour), GetParam().index);
}

// The console's colours: black, white, gray, silver, navy, red, maroon ...
INSTANTIATE_TEST_SUITE_P(
    Palettes, Nearest,
    testing::Values(NearestCase{ColourMode::Palette256, {0, 0, 0}, 16},
                    NearestCase{ColourMode::Palette256, {255, 255, 255}, 231},
                    NearestCase{ColourMode::Palette256, {128, 128, 128}, 244},
                    NearestCase{ColourMode::Palette256, {192, 192, 192}, 250},
                    NearestCase{ColourMode::Palette256, {0, 0, 128}, 18},
                    NearestCase{ColourMode::Palette256, {255, 0, 255}, 201},
                    NearestCase{ColourMode::Palette16, {128, 0, 0}, 1},
                    NearestCase{ColourMode::Palette16, {255, 0, 0}, 9},
                    NearestCase{ColourMode::Palette16, {0, 128, 128}, 6},
                    NearestCase{ColourMode::Palette16, {255, 255, 255}, 15},
                    NearestCase{ColourMode::Palette16, {128, 128, 128}, 8},
                    NearestCase{ColourMode::Palette8, {255, 255, 255}, 7},
                    NearestCase{ColourMode::Palette8, {0, 0, 0}, 0},
                    NearestCase{ColourMode::Palette8, {255, 0, 0}, 1},
                    NearestCase{ColourMode::Palette8, {0, 255, 255}, 6},
                    NearestCase{ColourMode::Palette8, {0, 0, 128}, 4},
                    NearestCase{ColourMode::Palette8, {128, 128, 0}, 3},
                    NearestCase{ColourMode::Palette8, {192, 192, 192}, 7}),
    nearestCaseName);

TEST(TerminalStyle, InkNeverTakesThePapersColour) {
  // Gray and silver are one colour of eight; the characters stay visible.
  TerminalStyle s = terminalStyle(ColourMode::Palette8, {128, 128, 128}, {192, 192, 192});
  EXPECT_EQ(s.paperIndex, 7);
  // Only the difference is required; which index the ink moves to is left open.
  EXPECT_NE(s.inkIndex, s.paperIndex);
  // A blank (ink as paper) keeps one index.
  TerminalStyle blank = terminalStyle(ColourMode::Palette8, {192, 192, 192}, {192, 192, 192});
  EXPECT_EQ(blank.inkIndex, blank.paperIndex);
}

// In these four cases the paper alone decides: white on white is reversed although nothing can be
// read there, so a blank light area still shows as light.
TEST(TerminalStyle, MonochromeShowsLightPaperReversed) {
  EXPECT_TRUE(terminalStyle(ColourMode::Monochrome, {0, 0, 0}, {255, 255, 255}).reverse);
  EXPECT_FALSE(terminalStyle(ColourMode::Monochrome, {255, 255, 255}, {0, 0, 0}).reverse);
  EXPECT_TRUE(terminalStyle(ColourMode::Monochrome, {255, 255, 255}, {255, 255, 255}).reverse);
  EXPECT_FALSE(terminalStyle(ColourMode::Monochrome, {0, 0, 0}, {0, 0, 0}).reverse);
}

// Six different values, so a swapped channel or an exchange of ink and paper would show.
TEST(TerminalStyle, DirectColourKeepsTheValues) {
  TerminalStyle s = terminalStyle(ColourMode::Direct, {1, 2, 3}, {4, 5, 6});
  EXPECT_EQ(s.ink, (Rgb{1, 2, 3}));
  EXPECT_EQ(s.paper, (Rgb{4, 5, 6}));
}

TEST(StyleChooser, ChoosesWhatTerminalStyleChoosesWhateverCameBefore) {
  // 64 colours, 4096 pairs: far more than the chooser keeps, so colours
  // meet in its slots and push each other out. Each pair is asked in two
  // rounds, in orders that differ, with and without underline.
  std::vector<Rgb> colours;
  for (std::uint8_t r : {0, 128, 192, 255}) {
    for (std::uint8_t g : {0, 128, 192, 255}) {
      for (std::uint8_t b : {0, 128, 192, 255}) colours.push_back(Rgb{r, g, b});
    }
  }
  // Four levels in three channels make 64 colours; a pair number below 4096 holds the ink in its
  // quotient by 64 and the paper in its remainder.
  const std::size_t n = colours.size();
  for (ColourMode mode : {ColourMode::Palette256, ColourMode::Palette16, ColourMode::Palette8,
                          ColourMode::Direct, ColourMode::Monochrome}) {
    // One chooser serves both rounds, so what it kept in the first is still there in the second;
    // each mode starts with a new one.
    StyleChooser chooser(mode);
    for (int round = 0; round < 2; ++round) {
      for (std::size_t i = 0; i < n * n; ++i) {
        // 37 is odd and so shares no factor with 4096: the second round also visits each pair
        // exactly once, but in the order 11, 48, 85 and so on. Pair 48 is ink 0 on paper 48.
        const std::size_t pair = round == 0 ? i : (i * 37 + 11) % (n * n);
        const Rgb ink = colours[pair / n], paper = colours[pair % n];
        const bool underline = (pair + static_cast<std::size_t>(round)) % 3 == 0;
        // ASSERT ends the test at the first mismatch; otherwise one error could print up to 81,920
        // messages.
        ASSERT_EQ(chooser.style(ink, paper, underline), terminalStyle(mode, ink, paper, underline))
            << static_cast<int>(mode) << " round " << round << " pair " << pair;
        // The same colours asked again at once, underlined or not.
        ASSERT_EQ(chooser.style(ink, paper, !underline), terminalStyle(mode, ink, paper, !underline))
            << static_cast<int>(mode) << " round " << round << " pair " << pair;
      }
    }
  }
}

}  // namespace
}  // namespace quorle::platform
