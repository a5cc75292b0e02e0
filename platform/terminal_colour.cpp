#include "platform/terminal_colour.h"

#include <array>
#include <limits>

namespace quorle::platform {
namespace {

// The VGA colours in the ANSI order (black, red, green, yellow, blue,
// magenta, cyan, white; then the bright ones).
constexpr std::array<Rgb, 16> kVga = {{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
    {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

// An eight-colour terminal shows its colours brighter than the VGA's dark
// half (these are xterm's): matching against them keeps each colour's hue.
constexpr std::array<Rgb, 8> kEight = {{
    {0, 0, 0}, {205, 0, 0}, {0, 205, 0}, {205, 205, 0},
    {0, 0, 238}, {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
}};

constexpr std::array<std::uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int paletteSize(ColourMode mode) {
  switch (mode) {
    case ColourMode::Palette256: return 256;
    case ColourMode::Palette16: return 16;
    case ColourMode::Palette8: return 8;
    default: return 0;
  }
}

// Squared distance with weights for the eye's sensitivity to each channel.
long distance(Rgb a, Rgb b) {
  long dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

int luminance(Rgb c) { return (299 * c.r + 587 * c.g + 114 * c.b) / 1000; }

}  // namespace

ColourMode chooseColourMode(int colours, bool canSetColours, bool directCapability,
                            std::string_view colorterm) {
  if (!canSetColours || colours < 8) return ColourMode::Monochrome;
  if (directCapability || colorterm == "truecolor" || colorterm == "24bit") {
    return ColourMode::Direct;
  }
  if (colours >= 256) return ColourMode::Palette256;
  if (colours >= 16) return ColourMode::Palette16;
  return ColourMode::Palette8;
}

Rgb paletteColour(ColourMode mode, int index) {
  if (mode == ColourMode::Palette256) {
    if (index < 16) return kVga[static_cast<std::size_t>(index)];
    if (index < 232) {
      int i = index - 16;
      return Rgb{kCubeLevels[static_cast<std::size_t>(i / 36)],
                 kCubeLevels[static_cast<std::size_t>(i / 6 % 6)],
                 kCubeLevels[static_cast<std::size_t>(i % 6)]};
    }
    auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return Rgb{grey, grey, grey};
  }
  if (mode == ColourMode::Palette8) return kEight[static_cast<std::size_t>(index & 7)];
  return kVga[static_cast<std::size_t>(index & 15)];
}

namespace {

struct Nearest {
  int best = -1, second = -1;
};

Nearest nearestTwo(ColourMode mode, Rgb colour) {
  int size = paletteSize(mode);
  // The first 16 entries of a 256-colour terminal follow its theme; the
  // cube and the grey ramp are the same everywhere.
  int first = mode == ColourMode::Palette256 ? 16 : 0;
  Nearest n;
  long bestDistance = std::numeric_limits<long>::max(), secondDistance = bestDistance;
  for (int i = first; i < size; ++i) {
    long d = distance(colour, paletteColour(mode, i));
    if (d < bestDistance) {
      n.second = n.best;
      secondDistance = bestDistance;
      n.best = i;
      bestDistance = d;
    } else if (d < secondDistance) {
      n.second = i;
      secondDistance = d;
    }
  }
  return n;
}

int avoiding(int best, int second, int avoid) {
  if (best == avoid && second >= 0) return second;
  return best;
}

// The style of the pair in the mode; `nearest` gives a colour's two
// nearest palette indexes.
template <typename NearestOf>
TerminalStyle styleWith(ColourMode mode, Rgb ink, Rgb paper, bool underline, NearestOf nearest) {
  TerminalStyle s;
  s.mode = mode;
  s.underline = underline;
  switch (mode) {
    case ColourMode::Direct:
      s.ink = ink;
      s.paper = paper;
      break;
    case ColourMode::Palette256:
    case ColourMode::Palette16:
    case ColourMode::Palette8:
      s.paperIndex = nearest(paper).best;
      if (ink == paper) {
        s.inkIndex = s.paperIndex;
      } else {
        const Nearest n = nearest(ink);
        s.inkIndex = avoiding(n.best, n.second, s.paperIndex);
      }
      break;
    case ColourMode::Monochrome: {
      // Light paper is shown as reverse video, so black on white stays dark
      // characters on a light ground.
      int li = luminance(ink), lp = luminance(paper);
      s.reverse = lp > li || (lp == li && lp >= 128);
      break;
    }
  }
  return s;
}

}  // namespace

int nearestIndex(ColourMode mode, Rgb colour, int avoid) {
  const Nearest n = nearestTwo(mode, colour);
  return avoiding(n.best, n.second, avoid);
}

TerminalStyle terminalStyle(ColourMode mode, Rgb ink, Rgb paper, bool underline) {
  return styleWith(mode, ink, paper, underline,
                   [mode](Rgb colour) { return nearestTwo(mode, colour); });
}

const StyleChooser::Match& StyleChooser::match(Rgb colour) {
  const std::uint32_t key = std::uint32_t{colour.r} | std::uint32_t{colour.g} << 8 |
                            std::uint32_t{colour.b} << 16;
  Match& m = matches_[(key * 0x9E3779B1u) >> (32 - kHashBits)];
  if (m.best < 0 || !(m.colour == colour)) {
    const Nearest n = nearestTwo(mode_, colour);
    m = Match{colour, static_cast<std::int16_t>(n.best), static_cast<std::int16_t>(n.second)};
  }
  return m;
}

TerminalStyle StyleChooser::style(Rgb ink, Rgb paper, bool underline) {
  if (!last_ || !(last_->ink == ink) || !(last_->paper == paper) || last_->underline != underline) {
    last_ = Last{ink, paper, underline, choose(ink, paper, underline)};
  }
  return last_->style;
}

TerminalStyle StyleChooser::choose(Rgb ink, Rgb paper, bool underline) {
  return styleWith(mode_, ink, paper, underline, [this](Rgb colour) {
    const Match& m = match(colour);
    return Nearest{m.best, m.second};
  });
}

}  // namespace quorle::platform
