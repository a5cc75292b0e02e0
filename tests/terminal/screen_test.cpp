#include "platform/terminal_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "runtime/encoding.h"

namespace quorle::platform {
namespace {

const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kNavy{0, 0, 128};

std::string sequence(const char* format, int a, int b = 0) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

// ANSI forms of what the renderer sends, as a terminfo entry would give.
TerminalCapabilities ansi(ColourMode colours = ColourMode::Direct) {
  TerminalCapabilities c;
  c.moveTo = [](int r, int col) { return sequence("\x1B[%d;%dH", r + 1, col + 1); };
  c.setScrollRegion = [](int t, int b) { return sequence("\x1B[%d;%dr", t + 1, b + 1); };
  c.scrollForward = "\n";
  c.resetAttributes = "\x1B[0m";
  c.setInk = [](int i) { return sequence("\x1B[38;5;%dm", i); };
  c.setPaper = [](int i) { return sequence("\x1B[48;5;%dm", i); };
  c.reverse = "\x1B[7m";
  c.underline = "\x1B[4m";
  c.hideCursor = "\x1B[?25l";
  c.showCursor = "\x1B[?25h";
  c.clearScreen = "\x1B[H\x1B[2J";
  c.eraseToEnd = "\x1B[K";
  c.backColourErase = true;
  c.colours = colours;
  return c;
}

// A small terminal: the sequences above, auto margins off, and a choice of
// width for the ambiguous-width characters. Anything else it is sent is a
// test failure: no control byte may reach the terminal as text.
class FakeTerminal {
 public:
  struct Cell {
    std::string text = " ";
    bool continuation = false;
    Rgb paper;
  };

  FakeTerminal(int columns, int rows, bool ambiguousWide, bool wrapScrolls = false)
      : columns_(columns), rows_(rows), ambiguousWide_(ambiguousWide), wrapScrolls_(wrapScrolls),
        cells_(static_cast<std::size_t>(rows), std::vector<Cell>(static_cast<std::size_t>(columns))),
        bottom_(rows - 1) {}

  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = escape(bytes, i);
      } else if (b == '\n') {
        lineFeed();
        ++i;
      } else if (b < 0x20 || b == 0x7F) {
        ADD_FAILURE() << "control byte " << int(b) << " sent as text";
        ++i;
      } else {
        std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        glyph(bytes.substr(i, length));
        i += length;
      }
    }
  }

  // The characters as (column, text), blanks left out: where each starts.
  std::vector<std::pair<int, std::string>> glyphs(int row) const {
    std::vector<std::pair<int, std::string>> out;
    for (int x = 0; x < columns_; ++x) {
      const Cell& c = cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)];
      if (!c.continuation && c.text != " ") out.emplace_back(x, c.text);
    }
    return out;
  }
  Rgb paper(int row, int column) const {
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].paper;
  }
  int scrolled() const { return scrolled_; }
  bool wroteBottomRight() const { return wroteBottomRight_; }

 private:
  std::size_t escape(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      ADD_FAILURE() << "unknown escape sequence";
      return i + 1;
    }
    std::size_t j = i + 2;
    bool priv = j < bytes.size() && bytes[j] == '?';
    if (priv) ++j;
    std::vector<int> p(1, 0);
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
      if (bytes[j] == ';') {
        p.push_back(0);
      } else {
        p.back() = p.back() * 10 + (bytes[j] - '0');
      }
      ++j;
    }
    if (j >= bytes.size()) {
      ADD_FAILURE() << "cut escape sequence";
      return j;
    }
    char f = bytes[j];
    if (priv) {
      if (!((f == 'l' || f == 'h') && p[0] == 25)) ADD_FAILURE() << "unknown private mode";
    } else if (f == 'H') {
      y_ = std::max(1, p[0]) - 1;
      x_ = std::max(1, p.size() > 1 ? p[1] : 1) - 1;
    } else if (f == 'r') {
      top_ = p[0] - 1;
      bottom_ = p[1] - 1;
      x_ = y_ = 0;
    } else if (f == 'm') {
      sgr(p);
    } else if (f == 'K') {
      for (int x = x_; x < columns_; ++x) at(y_, x) = Cell{" ", false, paper_};
    } else if (f == 'J' && p[0] == 2) {
      for (auto& row : cells_) for (Cell& c : row) c = Cell{" ", false, paper_};
    } else {
      ADD_FAILURE() << "unknown sequence ending in " << f;
    }
    return j + 1;
  }

  void sgr(const std::vector<int>& p) {
    for (std::size_t k = 0; k < p.size(); ++k) {
      if (p[k] == 0) {
        paper_ = Rgb{};
      } else if (p[k] == 48 && k + 4 < p.size() && p[k + 1] == 2) {
        paper_ = Rgb{static_cast<std::uint8_t>(p[k + 2]), static_cast<std::uint8_t>(p[k + 3]),
                     static_cast<std::uint8_t>(p[k + 4])};
        k += 4;
      } else if (p[k] == 38 && k + 4 < p.size() && p[k + 1] == 2) {
        k += 4;
      } else if ((p[k] == 38 || p[k] == 48) && k + 2 < p.size() && p[k + 1] == 5) {
        if (p[k] == 48) paper_ = paletteColour(ColourMode::Palette256, p[k + 2]);
        k += 2;
      } else if (p[k] != 7 && p[k] != 4) {
        ADD_FAILURE() << "unknown attribute " << p[k];
      }
    }
  }

  void lineFeed() {
    if (y_ == bottom_) {
      for (int r = top_; r < bottom_; ++r) cells_[static_cast<std::size_t>(r)] = cells_[static_cast<std::size_t>(r + 1)];
      for (Cell& c : cells_[static_cast<std::size_t>(bottom_)]) c = Cell{" ", false, paper_};
      ++scrolled_;
    } else if (y_ < rows_ - 1) {
      ++y_;
    }
  }

  int width(std::string_view utf8) const {
    char32_t cp = 0;
    auto b0 = static_cast<unsigned char>(utf8[0]);
    if (utf8.size() == 1) return 1;
    cp = utf8.size() == 2 ? (b0 & 0x1F) : utf8.size() == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < utf8.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[k]) & 0x3F);
    if (isEastAsianWide(cp)) return 2;
    if (cp > 0xFF && !(cp >= 0xFF61 && cp <= 0xFF9F) && ambiguousWide_) return 2;
    return 1;
  }

  Cell& at(int r, int c) { return cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }

  void glyph(std::string_view text) {
    int w = width(text);
    if (x_ + w > columns_) {
      ADD_FAILURE() << "a wide character at the right margin";
      return;
    }
    if (y_ == rows_ - 1 && x_ + w == columns_) {
      wroteBottomRight_ = true;
      if (wrapScrolls_) {
        // The old terminal that scrolls when its last cell is written.
        int saved = y_;
        y_ = bottom_;
        lineFeed();
        y_ = saved;
        return;
      }
    }
    // What the new character covers loses the rest of what stood there.
    for (int x = x_; x < x_ + w; ++x) {
      if (at(y_, x).continuation && x > 0) at(y_, x - 1) = Cell{" ", false, at(y_, x - 1).paper};
      if (x + 1 < columns_ && at(y_, x + 1).continuation) at(y_, x + 1) = Cell{" ", false, at(y_, x + 1).paper};
    }
    at(y_, x_) = Cell{std::string(text), false, paper_};
    if (w == 2) at(y_, x_ + 1) = Cell{"", true, paper_};
    x_ = std::min(x_ + w, columns_ - 1);
  }

  int columns_, rows_;
  bool ambiguousWide_, wrapScrolls_;
  std::vector<std::vector<Cell>> cells_;
  int x_ = 0, y_ = 0, top_ = 0, bottom_;
  Rgb paper_;
  int scrolled_ = 0;
  bool wroteBottomRight_ = false;
};

std::vector<std::pair<int, std::string>> expectedGlyphs(const ScreenRow& row) {
  std::vector<std::pair<int, std::string>> out;
  for (std::size_t x = 0; x < row.size(); ++x) {
    const ScreenCell& c = row[x];
    if ((c.kind == ScreenCell::Kind::Narrow || c.kind == ScreenCell::Kind::WideLeft) &&
        c.view() != " ") {
      out.emplace_back(static_cast<int>(x), std::string(c.view()));
    }
  }
  return out;
}

// What the renderer sent, less its escape sequences: the text it wrote.
std::string withoutSequences(std::string_view out) {
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\x1B') {
      text.push_back(out[i]);
      continue;
    }
    ++i;  // '['
    while (i + 1 < out.size() && !(out[i + 1] >= 0x40 && out[i + 1] <= 0x7E)) ++i;
    ++i;
  }
  return text;
}

std::vector<Cell> cells(std::string_view cp932, Rgb ink = kBlack, Rgb paper = kWhite) {
  std::vector<Cell> out;
  for (char b : cp932) out.push_back(Cell{static_cast<std::uint8_t>(b), ink, paper});
  return out;
}

// A console grid shown on a terminal of some size through the renderer,
// and the fake terminal that receives what it sends.
class ScreenRig {
 public:
  ScreenRig(int columns, int rows, bool ambiguousWide, TerminalCapabilities caps = ansi(),
            bool wrapScrolls = false)
      : renderer(std::move(caps)),
        terminal(columns, rows, ambiguousWide, wrapScrolls),
        columns_(columns), rows_(rows) {
    renderer.resize(columns, rows);
    grid.fill(kWhite);
  }

  // Composes the frame as the window does and sends what changed.
  std::string render() {
    std::string out;
    frame.assign(static_cast<std::size_t>(rows_), ScreenRow(static_cast<std::size_t>(columns_)));
    for (int y = 0; y < rows_; ++y) {
      ScreenRow& row = frame[static_cast<std::size_t>(y)];
      std::fill(row.begin(), row.end(), ScreenCell::blank(kNavy));
      if (y < grid.rows()) {
        gridToScreen(grid, y, 0, std::min(columns_, grid.columns()), text, row.data());
      }
      renderer.drawRow(y, row, out);
    }
    renderer.placeCursor(false, 0, 0, out);
    terminal.feed(out);
    return out;
  }

  void expectTerminalShowsFrame(const std::string& context) {
    for (int y = 0; y < rows_; ++y) {
      const ScreenRow& row = frame[static_cast<std::size_t>(y)];
      ASSERT_EQ(terminal.glyphs(y), expectedGlyphs(row)) << context << ", row " << y;
      for (int x = 0; x < columns_; ++x) {
        ASSERT_EQ(terminal.paper(y, x), row[static_cast<std::size_t>(x)].paper)
            << context << ", row " << y << " column " << x;
      }
    }
  }

  CellGrid grid{80, 24};
  CellTextConverter text{"UTF-8"};
  Renderer renderer;
  FakeTerminal terminal;
  std::vector<ScreenRow> frame;

 private:
  int columns_, rows_;
};

class Alignment : public testing::TestWithParam<bool> {};

// Random output (Japanese, ambiguous-width characters, bytes that are no
// character, control bytes) drawn, scrolled and drawn over: after every
// step the terminal shows each character where the grid has it, whether it
// draws ambiguous-width characters one column wide or two.
TEST_P(Alignment, TheTerminalShowsTheGridWhateverWidthItGivesAmbiguousCharacters) {
  ScreenRig rig(100, 30, GetParam());
  const std::vector<std::string> pieces = {
      "question", utf8ToCp932("問題文"), utf8ToCp932("①②③④⑤"), utf8ToCp932("○×△□"),
      utf8ToCp932("αβγ─│┌"), "\xB1\xB2\xDD", "\x85\x40", "\x1B[2J", "\x07\x08\x7F",
      "\x81\x20", utf8ToCp932("ＢＥＸＬproject"), "  ", "\x82",
  };
  const Rgb inks[] = {kBlack, kRed, kWhite};
  std::mt19937 random(12345);
  for (int step = 0; step < 400; ++step) {
    int action = static_cast<int>(random() % 10);
    if (action == 0) {
      rig.grid.scrollUp(0, 24, kWhite);
      std::string o;
      rig.renderer.scrollUp(0, 23, 1, o);
      rig.terminal.feed(o);
    } else {
      const std::string& piece = pieces[random() % pieces.size()];
      int row = static_cast<int>(random() % 24);
      int column = static_cast<int>(random() % 80);
      std::vector<Cell> c = cells(piece, inks[random() % 3], action == 1 ? kBlack : kWhite);
      rig.grid.draw(row, column, c);
    }
    rig.render();
    rig.expectTerminalShowsFrame("step " + std::to_string(step));
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(AmbiguousWidth, Alignment, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("TwoColumns") : std::string("OneColumn");
                         });

TEST(Screen, EveryByteOfAPictureReachesTheTerminalAsACharacterOrAPlaceholder) {
  ScreenRig rig(80, 24, false);
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    rig.grid.draw(b / 80, b % 80, cells(one));
  }
  for (int lead = 0x81; lead <= 0x9F; ++lead) {
    for (int trail = 0x00; trail < 0x100; trail += 0x11) {
      std::string pair = {static_cast<char>(lead), static_cast<char>(trail)};
      int i = (lead - 0x81) * 16 + trail / 0x11;
      rig.grid.draw(4 + i / 40, (i % 40) * 2, cells(pair));
    }
  }
  rig.render();  // the fake terminal fails the test on any control byte
  rig.expectTerminalShowsFrame("all bytes");
  // A control byte's cell is a '?' in reversed colours.
  EXPECT_EQ(std::string(rig.frame[0][0x1B].view()), "?");
  EXPECT_EQ(rig.frame[0][0x1B].paper, kBlack);
}

TEST(Screen, OnlyWhatChangedIsSent) {
  ScreenRig rig(80, 24, false);
  rig.grid.draw(0, 0, cells("hello world"));
  rig.render();
  rig.grid.draw(5, 10, cells("x"));
  std::string out = rig.render();
  EXPECT_EQ(withoutSequences(out), "x") << testing::PrintToString(out);
  EXPECT_NE(out.find("\x1B[6;11H"), std::string::npos);
  rig.expectTerminalShowsFrame("one cell");
  EXPECT_EQ(rig.render(), "") << "nothing changed, nothing sent";
}

TEST(Screen, ScrollingUsesTheTerminalsOwnScroll) {
  ScreenRig rig(80, 24, false);
  for (int r = 0; r < 24; ++r) rig.grid.draw(r, 0, cells("line " + std::to_string(r)));
  rig.render();
  rig.grid.scrollUp(0, 24, kWhite);
  rig.grid.draw(23, 0, cells("new line"));
  std::string out;
  ASSERT_TRUE(rig.renderer.scrollUp(0, 23, 1, out));
  rig.terminal.feed(out);
  out += rig.render();
  EXPECT_EQ(rig.terminal.scrolled(), 1);
  EXPECT_EQ(withoutSequences(out), "\nnew line") << "the moved rows are not sent again";
  rig.expectTerminalShowsFrame("after scrolling");
}

TEST(Screen, ARegionScrollsWithinItsRows) {
  ScreenRig rig(80, 30, true);
  for (int r = 0; r < 24; ++r) rig.grid.draw(r, 0, cells(utf8ToCp932("①行") + std::to_string(r)));
  rig.render();
  rig.grid.scrollUp(0, 24, kWhite);
  std::string out;
  ASSERT_TRUE(rig.renderer.scrollUp(0, 23, 1, out));
  EXPECT_NE(out.find("\x1B[1;24r"), std::string::npos);
  EXPECT_NE(out.find("\x1B[1;30r"), std::string::npos) << "the region is reset";
  rig.terminal.feed(out);
  rig.render();
  rig.expectTerminalShowsFrame("after scrolling a region");
}

TEST(Screen, ACharacterDrawnHalfOverLosesItsOtherHalf) {
  CellGrid grid(80, 24);
  grid.draw(0, 0, cells(utf8ToCp932("あい")));
  grid.draw(0, 1, cells("x"));
  EXPECT_EQ(grid.at(0, 0).role, GridCell::Role::Orphan);
  EXPECT_EQ(grid.at(0, 2).role, GridCell::Role::Lead);
  grid.draw(0, 2, cells("y"));
  EXPECT_EQ(grid.at(0, 3).role, GridCell::Role::Orphan);

  CellTextConverter text("UTF-8");
  std::vector<ScreenCell> row(4);
  gridToScreen(grid, 0, 0, 4, text, row.data());
  EXPECT_EQ(std::string(row[0].view()), " ");
  EXPECT_EQ(std::string(row[1].view()), "x");
  EXPECT_EQ(std::string(row[2].view()), "y");
  EXPECT_EQ(std::string(row[3].view()), " ");
}

TEST(Screen, ACharacterCutByTheShownPartIsABlank) {
  CellGrid grid(80, 24);
  grid.draw(0, 0, cells(utf8ToCp932("あいう")));
  CellTextConverter text("UTF-8");
  std::vector<ScreenCell> row(4);
  gridToScreen(grid, 0, 1, 4, text, row.data());  // cells 1..4
  EXPECT_EQ(std::string(row[0].view()), " ");
  EXPECT_EQ(row[1].kind, ScreenCell::Kind::WideLeft);
  EXPECT_EQ(std::string(row[1].view()), "い");
  EXPECT_EQ(row[2].kind, ScreenCell::Kind::WideRight);
  EXPECT_EQ(std::string(row[3].view()), " ");
}

TEST(Screen, TheBottomRightCellIsLeftAloneWhereWritingItWouldScroll) {
  TerminalCapabilities caps = ansi();
  caps.bottomRightScrolls = true;
  ScreenRig rig(80, 24, false, caps, true);
  rig.grid.draw(23, 70, cells("0123456789"));
  rig.grid.draw(0, 0, cells("top"));
  rig.render();
  EXPECT_FALSE(rig.terminal.wroteBottomRight());
  EXPECT_EQ(rig.terminal.scrolled(), 0);
  EXPECT_EQ(rig.terminal.glyphs(0), (std::vector<std::pair<int, std::string>>{
                                        {0, "t"}, {1, "o"}, {2, "p"}}));
}

TEST(Screen, BlankTailsAreErasedInOneGo) {
  ScreenRig rig(200, 24, false);
  rig.grid.draw(0, 0, cells("abc"));
  std::string out = rig.render();
  EXPECT_NE(out.find("\x1B[K"), std::string::npos);
  EXPECT_LE(withoutSequences(out).size(), 80u * 24u) << "the blanks beyond the grid are erased";
  rig.expectTerminalShowsFrame("erased");
}

TEST(Screen, PaletteAndMonochromeTerminals) {
  {
    ScreenRig rig(80, 24, false, ansi(ColourMode::Palette256));
    rig.grid.draw(0, 0, cells("a", kBlack, kWhite));
    std::string out = rig.render();
    EXPECT_NE(out.find("\x1B[38;5;16m\x1B[48;5;231m\x1B[1;1Ha"), std::string::npos)
        << testing::PrintToString(out.substr(0, 80));
  }
  {
    TerminalCapabilities caps = ansi(ColourMode::Monochrome);
    caps.setInk = nullptr;
    caps.setPaper = nullptr;
    Renderer renderer(caps);
    renderer.resize(80, 1);
    CellTextConverter text("UTF-8");
    CellGrid grid(80, 1);
    grid.fill(kWhite);
    grid.draw(0, 0, cells("a", kBlack, kWhite));
    ScreenRow row(80);
    gridToScreen(grid, 0, 0, 80, text, row.data());
    std::string out;
    renderer.drawRow(0, row, out);
    EXPECT_NE(out.find("\x1B[0m\x1B[7m\x1B[1;1Ha"), std::string::npos) << "black on white is reversed";
  }
}

TEST(Screen, TheCursorShowsOnlyWhereAsked) {
  Renderer renderer(ansi());
  renderer.resize(80, 24);
  std::string out;
  renderer.placeCursor(true, 5, 2, out);
  EXPECT_EQ(out, "\x1B[3;6H\x1B[?25h");
  out.clear();
  renderer.placeCursor(true, 5, 2, out);
  EXPECT_EQ(out, "");
  renderer.placeCursor(false, 5, 2, out);
  EXPECT_EQ(out, "\x1B[?25l");
}

}  // namespace
}  // namespace quorle::platform
