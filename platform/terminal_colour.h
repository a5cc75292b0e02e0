#pragma once
// The console's RGB colours on a terminal: direct colour where the terminal
// has it, otherwise the nearest colour of the palette it offers (256, 16 or
// 8 colours), and reverse video on a terminal without colours.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/window.h"

namespace quorle::platform {

enum class ColourMode { Direct, Palette256, Palette16, Palette8, Monochrome };

// `colours` is terminfo's colors (-1 when absent), `canSetColours` whether
// it has setaf/setab, `directCapability` its RGB (or Tc) capability, and
// `colorterm` the COLORTERM variable.
ColourMode chooseColourMode(int colours, bool canSetColours, bool directCapability,
                            std::string_view colorterm);

// The palette's colours as the terminal is expected to show them: xterm's
// 256-colour cube and grey ramp (16..255) for Palette256, the VGA colours
// for the 16-colour set, xterm's eight for the 8-colour set.
Rgb paletteColour(ColourMode mode, int index);

// The nearest palette index to a colour. When that is `avoid` (the paper's
// index, for ink of another colour), the next nearest is taken, so that
// characters never vanish into paper that only looks like them.
int nearestIndex(ColourMode mode, Rgb colour, int avoid = -1);

// What to draw a cell with: palette indexes (or the colours themselves for
// Direct), and reverse video on a monochrome terminal.
struct TerminalStyle {
  ColourMode mode = ColourMode::Monochrome;
  Rgb ink, paper;        // Direct
  int inkIndex = -1;     // palette modes
  int paperIndex = -1;
  bool reverse = false;  // Monochrome: light paper
  bool underline = false;
  friend bool operator==(const TerminalStyle&, const TerminalStyle&) = default;
};

TerminalStyle terminalStyle(ColourMode mode, Rgb ink, Rgb paper, bool underline = false);

// terminalStyle() of one mode, with the palette's matches remembered: a
// screen has few colours, and each match is a search of the palette. The
// same results, always.
class StyleChooser {
 public:
  explicit StyleChooser(ColourMode mode) : mode_(mode) {}
  ColourMode mode() const { return mode_; }
  TerminalStyle style(Rgb ink, Rgb paper, bool underline);

 private:
  // A colour's nearest palette index and the next nearest.
  struct Match {
    Rgb colour;
    std::int16_t best = -1;  // -1: nothing kept here
    std::int16_t second = -1;
  };
  const Match& match(Rgb colour);
  TerminalStyle choose(Rgb ink, Rgb paper, bool underline);

  static constexpr int kHashBits = 7;
  ColourMode mode_;
  std::array<Match, 1 << kHashBits> matches_{};  // by a hash of the colour
  // The last question and its answer: cells in a row mostly share them.
  struct Last {
    Rgb ink, paper;
    bool underline = false;
    TerminalStyle style;
  };
  std::optional<Last> last_;
};

}  // namespace quorle::platform
