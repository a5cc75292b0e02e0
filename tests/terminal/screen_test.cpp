/*
 * Drives console cells all the way to a terminal: bytes are drawn into a CellGrid, gridToScreen
 * turns its rows into screen cells, the Renderer turns what changed into escape sequences, and a
 * FakeTerminal carries these out so that its picture can be compared with the frame. ScreenRig
 * holds that chain; a few tests use the grid or the renderer alone. Because only differences are
 * sent, the fake terminal has to be fed each string in order, and a scroll has to be made in both
 * grid and renderer before the next render.
 */
#include "platform/terminal_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/encoding.h"
#include "tests/terminal/fake_terminal.h"

namespace quorle::platform {
namespace {

using test::ansi;
using test::FakeTerminal;
using test::withoutSequences;

const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kNavy{0, 0, 128};

// Lists a row's glyphs as (column, text), leaving out blanks and naming a wide character once, at
// its left column: "あx" from column 0 gives {0, "あ"}, {2, "x"}.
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

// One cell for each byte, so a two-byte character takes two cells: "あ" is 82 A0 and gives two of
// the same colours.
std::vector<Cell> cells(std::string_view cp932, Rgb ink = kBlack, Rgb paper = kWhite) {
  std::vector<Cell> out;
  for (char b : cp932) out.push_back(Cell{static_cast<std::uint8_t>(b), ink, paper});
  return out;
}

// A console grid shown on a terminal of some size through the renderer,
// and the fake terminal that receives what it sends.
class ScreenRig {
 public:
  // The grid stays 80 by 24 whatever the terminal's size. The capabilities tell the renderer what
  // to expect and wrapScrolls sets how the fake terminal behaves, so a test of the bottom right
  // cell has to set both.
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
    // Built anew each time, so nothing of the last frame stays where the grid does not reach. Navy
    // marks those cells: on a terminal of 100 by 30, columns 80 to 99 and rows 24 to 29.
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

  // Compares glyphs and papers, not inks, with the frame of the last render(), which has to come
  // first. A failed ASSERT returns from this helper alone, so a caller in a loop has to ask
  // HasFatalFailure() to stop.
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
  // Among these are a pair with no character (85 40), a lead byte with a trail out of range (81
  // 20) and a lead byte alone (82). A piece may run past the last column: "question" at column 75
  // has room for five of its eight cells.
  const std::vector<std::string> pieces = {
      "question", utf8ToCp932("問題文"), utf8ToCp932("①②③④⑤"), utf8ToCp932("○×△□"),
      utf8ToCp932("αβγ─│┌"), "\xB1\xB2\xDD", "\x85\x40", "\x1B[2J", "\x07\x08\x7F",
      "\x81\x20", utf8ToCp932("ＢＥＸＬproject"), "  ", "\x82",
  };
  const Rgb inks[] = {kBlack, kRed, kWhite};
  // The fixed seed, with % in place of a library distribution, gives the same steps on each run,
  // so a failing step number can be reproduced.
  std::mt19937 random(12345);
  for (int step = 0; step < 400; ++step) {
    int action = static_cast<int>(random() % 10);
    if (action == 0) {
      // The grid is given 24 and the renderer the last row, 23, for the same 24 rows. The
      // renderer's answer is not looked at: the next render has to make the picture right either
      // way.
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
      // The single bytes end in row 3, so the pairs start at row 4, sixteen trails to a lead and
      // forty pairs to a row: 82 44 is number 16 + 4 = 20 and goes to row 4, column 40. The last,
      // number 495, is in row 16.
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
  // Sequences count from 1, so row 5, column 10 is sent as 6;11.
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
  // Has to come before render(), as it also moves the renderer's record of what the terminal
  // shows; without that the moved rows would look changed and be sent anew. The "\n" expected
  // below is the scroll itself.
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
  // Rows 0 to 23 are 1;24 to the terminal. A region stays in force until it is changed, so without
  // the reset later scrolls would leave out the six rows below.
  EXPECT_NE(out.find("\x1B[1;24r"), std::string::npos);
  EXPECT_NE(out.find("\x1B[1;30r"), std::string::npos) << "the region is reset";
  rig.terminal.feed(out);
  rig.render();
  rig.expectTerminalShowsFrame("after scrolling a region");
}

TEST(Screen, ACharacterDrawnHalfOverLosesItsOtherHalf) {
  CellGrid grid(80, 24);
  grid.draw(0, 0, cells(utf8ToCp932("あい")));
  // "あい" fills columns 0 to 3. The x takes the second half of あ and leaves い whole; the y then
  // takes the first half of い. Both halves left over are shown as blanks.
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
  // The part shown starts with the second half of あ and ends with the first half of う; only い is
  // whole inside it.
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
  // The 9 falls on column 79 of row 23, the bottom right cell. The terminal never gets it, so the
  // frame is not compared here; "top" still in row 0 shows that nothing scrolled.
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
  // The terminal has 200 * 24 = 4800 cells, and at most 1920 may be sent as characters. The frame
  // check that follows sees to it that the erased cells have the right paper.
  EXPECT_LE(withoutSequences(out).size(), 80u * 24u) << "the blanks beyond the grid are erased";
  rig.expectTerminalShowsFrame("erased");
}

TEST(Screen, PaletteAndMonochromeTerminals) {
  {
    ScreenRig rig(80, 24, false, ansi(ColourMode::Palette256));
    rig.grid.draw(0, 0, cells("a", kBlack, kWhite));
    std::string out = rig.render();
    // In the 256-colour palette 16 is the cube's black and 231 its white.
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

TEST(Screen, EveryCellOfAPaletteTerminalGetsItsOwnColour) {
  // 48 colours of the 256-colour cube, whose indexes meet every 16: papers
  // and inks of a row each, drawn twice in different places. Each cell's
  // paper must be its own colour's, however often the strings were made.
  std::vector<Rgb> colours;
  for (int i = 0; i < 48; ++i) colours.push_back(paletteColour(ColourMode::Palette256, 16 + i * 4));
  ScreenRig rig(80, 24, false, ansi(ColourMode::Palette256));
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < 24; ++y) {
      std::vector<Cell> row;
      for (int x = 0; x < 80; ++x) {
        // 7 and 48 have no common factor, so 48 neighbours in a row have 48 different papers, and
        // the 11 gives a cell another paper in each pass. The check below works out the paper by
        // the same formula instead of reading the frame.
        const std::size_t k = static_cast<std::size_t>(x * 7 + y * 5 + pass * 11);
        row.push_back(Cell{static_cast<std::uint8_t>('a' + x % 26), colours[(k + 3) % 48],
                           colours[k % 48]});
      }
      rig.grid.draw(y, 0, row);
    }
    rig.render();
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 80; ++x) {
        const std::size_t k = static_cast<std::size_t>(x * 7 + y * 5 + pass * 11);
        ASSERT_EQ(rig.terminal.paper(y, x), colours[k % 48])
            << "pass " << pass << ", row " << y << " column " << x;
      }
    }
  }
}

TEST(Screen, EveryChannelValueOfDirectColourReachesTheTerminal) {
  ScreenRig rig(80, 24, false, ansi(ColourMode::Direct));
  // All three channels run through the 256 values as v does: 7 is odd, so v * 7 % 256 repeats
  // none. For v = 100 it is 700 - 512 = 188, the blue looked for at the end.
  auto paperOf = [](int v) {
    return Rgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v),
               static_cast<std::uint8_t>(v * 7 % 256)};
  };
  for (int v = 0; v < 256; ++v) {
    rig.grid.draw(v / 80, v % 80, cells("x", kBlack, paperOf(v)));
  }
  std::string out = rig.render();
  for (int v = 0; v < 256; ++v) {
    ASSERT_EQ(rig.terminal.paper(v / 80, v % 80), paperOf(v)) << "value " << v;
  }
  EXPECT_NE(out.find("\x1B[38;2;0;0;0m\x1B[48;2;100;155;188m"), std::string::npos);
}

TEST(Screen, TheCursorShowsOnlyWhereAsked) {
  Renderer renderer(ansi());
  renderer.resize(80, 24);
  std::string out;
  renderer.placeCursor(true, 5, 2, out);
  // The column is passed before the row: 5, 2 is sent as 3;6. The move precedes the showing, so
  // the cursor does not appear in its old place.
  EXPECT_EQ(out, "\x1B[3;6H\x1B[?25h");
  out.clear();
  renderer.placeCursor(true, 5, 2, out);
  EXPECT_EQ(out, "");
  renderer.placeCursor(false, 5, 2, out);
  EXPECT_EQ(out, "\x1B[?25l");
}

}  // namespace
}  // namespace quorle::platform
