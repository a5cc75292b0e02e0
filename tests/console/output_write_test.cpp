// writeConsole: runs split at CR and LF, wrapping at the right edge, a lead
// byte never in the last column, the pending lead byte, scrolling, and the
// cells handed to the window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/failure.h"
#include "tests/support/test_support.h"

namespace quorle {
namespace {

struct WriteCase {
  const char* name;
  int column, row;             // where the cursor stands first
  std::vector<std::string> writes;  // CP932, one writeConsole each
  std::vector<std::string> rows;    // rows 0.. as UTF-8, trailing blanks trimmed
  int cursorColumn, cursorRow;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

class OutputWriteCases : public ::testing::TestWithParam<WriteCase> {};

TEST_P(OutputWriteCases, RowsAndCursor) {
  const WriteCase& c = GetParam();
  ConsoleRig rig;
  rig.console.locate(c.column, c.row);
  for (const std::string& w : c.writes) rig.console.writeConsole(w);
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    EXPECT_EQ(screenRow(rig.console, static_cast<int>(r)), c.rows[r])
        << "row " << r << screenDump(rig.console);
    // What the window shows agrees with the buffer.
    EXPECT_EQ(windowRow(rig.window, static_cast<int>(r)), c.rows[r])
        << "window row " << r << screenDump(rig.window);
  }
  EXPECT_EQ(rig.console.cursorColumn(), c.cursorColumn) << screenDump(rig.console);
  EXPECT_EQ(rig.console.cursorRow(), c.cursorRow);
}

const std::string k80 = repeat('a', 80);
const std::string k79 = repeat('x', 79);

INSTANTIATE_TEST_SUITE_P(
    Runs, OutputWriteCases,
    ::testing::Values(
        WriteCase{"EightyBytesMoveToTheNextRowAtOnce", 0, 0, {k80}, {k80, ""}, 0, 1},
        WriteCase{"EightyOneBytesWrap", 0, 0, {k80 + "b"}, {k80, "b"}, 1, 1},
        WriteCase{"CarriageReturnGoesToColumnZero", 0, 0, {"abc\rX"}, {"Xbc"}, 1, 0},
        WriteCase{"LineFeedGoesToColumnZeroOfTheNextRow", 5, 0, {"ab\ncd"}, {"     ab", "cd"},
                  2, 1},
        WriteCase{"CrLfEndsTheLine", 0, 3, {"ab\r\n"}, {"", "", "", "ab", ""}, 0, 4},
        WriteCase{"ControlBytesTakeACell", 0, 0, {"a\tb"}, {"a\tb"}, 3, 0},
        WriteCase{"DoubleByteAtColumn79GoesToTheNextRow", 79, 0, {"\x82\xa0"}, {"", "あ"}, 2,
                  1},
        WriteCase{"DoubleByteAtColumn78Fits", 78, 0, {"\x82\xa0"},
                  {repeat(' ', 78) + "あ", ""}, 0, 1},
        WriteCase{"LeadByteJudgedFromTheRunStart", 0, 0, {k79 + "\x82\xa0\x82\xa2"},
                  {k79, "あい"}, 4, 1},
        // 0x82 0x82 is one character: the second byte is a trail byte, so
        // the run's last byte in column 79 is no lead byte.
        WriteCase{"TrailByteThatLooksLikeALead", 0, 0,
                  {repeat('x', 78) + "\x82\x82" + "z"}, {}, 1, 1},
        WriteCase{"PendingLeadJoinsTheNextOutput", 0, 0, {"ab\x82", "\xa0" "cd"}, {"abあcd"},
                  6, 0},
        // (Row 0 keeps the lead byte undrawn in its last cell: the buffer
        // and the window differ there, see
        // PendingLeadJoinedAtColumnZeroLeavesTheLeadAboveUndrawn.)
        WriteCase{"PendingLeadAtTheEdgeJoinsAtColumnZero", 79, 0, {"\x82", "\xa0"}, {}, 2, 1},
        WriteCase{"PendingLeadDroppedByALineEnd", 0, 0, {"ab\x82", "\r\n", "\xa0"}, {}, 1, 1},
        WriteCase{"JapaneseText", 0, 0, {sj("現在問題は")}, {"現在問題は"}, 10, 0}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// The raw rows a few cases leave behind, where trimming or conversion would
// hide the byte that matters.
TEST(OutputWrite, LastColumnLeftBlankWhenADoubleByteCharacterWraps) {
  ConsoleRig rig;
  rig.console.writeConsole(k79 + "\x82\xa0");
  EXPECT_EQ(rig.console.rowBytes(0), k79 + " ");
  EXPECT_EQ(rig.window.screenRowBytes(0), k79 + " ");
  EXPECT_EQ(rig.console.rowBytes(1).substr(0, 2), "\x82\xa0");
}

TEST(OutputWrite, TrailByteThatLooksLikeALeadStaysInColumn79) {
  ConsoleRig rig;
  rig.console.writeConsole(repeat('x', 78) + "\x82\x82" + "z");
  EXPECT_EQ(rig.console.rowBytes(0), repeat('x', 78) + "\x82\x82");
  EXPECT_EQ(rig.console.rowBytes(1).substr(0, 1), "z");
}

TEST(OutputWrite, PendingLeadIsStoredButNotDrawnUntilItsTrailComes) {
  ConsoleRig rig;
  rig.console.writeConsole("ab\x82");
  EXPECT_EQ(rig.console.rowBytes(0).substr(0, 3), "ab\x82");
  EXPECT_EQ(rig.window.screenRowBytes(0).substr(0, 3), "ab ");
  EXPECT_EQ(rig.console.cursorColumn(), 3);
  rig.console.writeConsole("\xa0");
  EXPECT_EQ(rig.window.screenRowBytes(0).substr(0, 4), "ab\x82\xa0");
  EXPECT_EQ(rig.console.cursorColumn(), 4);
}

// A lead byte held in column 79 joins its trail byte at column 0 of the next
// row; the last cell of the row above keeps the lead byte as it was stored,
// and is not drawn again: the window goes on showing what it showed there.
TEST(OutputWrite, PendingLeadJoinedAtColumnZeroLeavesTheLeadAboveUndrawn) {
  ConsoleRig rig;
  rig.console.writeConsole(k79 + "Z");
  rig.console.locate(79, 0);
  rig.console.writeConsole("\x82");
  EXPECT_EQ(rig.console.cursorColumn(), 0);
  EXPECT_EQ(rig.console.cursorRow(), 1);
  EXPECT_EQ(rig.console.rowBytes(0), k79 + "\x82");
  EXPECT_EQ(rig.window.screenRowBytes(0), k79 + "Z");
  rig.console.writeConsole("\xa0");
  EXPECT_EQ(rig.console.rowBytes(0), k79 + "\x82");
  EXPECT_EQ(rig.window.screenRowBytes(0), k79 + "Z");
  EXPECT_EQ(rig.console.rowBytes(1).substr(0, 2), "\x82\xa0");
  EXPECT_EQ(rig.window.screenRowBytes(1).substr(0, 2), "\x82\xa0");
  EXPECT_EQ(rig.console.cursorColumn(), 2);
  EXPECT_EQ(rig.console.cursorRow(), 1);
}

TEST(OutputWrite, PendingLeadDroppedByOutputElsewhere) {
  ConsoleRig rig;
  rig.console.writeConsole("ab\x82");
  rig.console.locate(0, 5);
  rig.console.writeConsole("cd");
  EXPECT_EQ(rig.console.rowBytes(5).substr(0, 2), "cd");
  EXPECT_EQ(rig.console.cursorColumn(), 2);
  // Coming back to the old place later joins nothing.
  rig.console.locate(3, 0);
  rig.console.writeConsole("Z");
  EXPECT_EQ(rig.console.rowBytes(0).substr(0, 4), "ab\x82Z");
  EXPECT_EQ(rig.console.cursorColumn(), 4);
}

// Fills every row with its number, as a screen that has something to lose.
void fillRows(ConsoleRig& rig) {
  for (int r = 0; r < 24; ++r) {
    rig.console.locate(0, r);
    rig.console.writeConsole("row" + std::to_string(r));
  }
}

TEST(OutputWrite, LineFeedOnTheBottomRowScrollsTheWindow) {
  ConsoleRig rig;
  fillRows(rig);
  rig.window.resetCounts();
  rig.console.writeConsole("\nnew");
  EXPECT_EQ(rig.window.scrolls(), 1);
  EXPECT_EQ(rig.window.clears(), 0);
  // Only the three new cells are drawn: the window moves the rest itself.
  EXPECT_EQ(rig.window.cellsDrawn(), 3u);
  EXPECT_EQ(screenRow(rig.console, 0), "row1") << screenDump(rig.console);
  EXPECT_EQ(screenRow(rig.console, 22), "row23");
  EXPECT_EQ(screenRow(rig.console, 23), "new");
  EXPECT_EQ(windowRow(rig.window, 0), "row1") << screenDump(rig.window);
  EXPECT_EQ(windowRow(rig.window, 23), "new");
  EXPECT_EQ(rig.console.cursorRow(), 23);
  EXPECT_EQ(rig.console.cursorColumn(), 3);
}

TEST(OutputWrite, WrapPastTheBottomRowLeavesABlankNewRow) {
  ConsoleRig rig;
  fillRows(rig);
  rig.console.locate(0, 23);
  rig.console.writeConsole(k80);
  EXPECT_EQ(rig.window.scrolls(), 1);
  EXPECT_EQ(screenRow(rig.console, 22), k80);
  EXPECT_EQ(rig.console.rowBytes(23), repeat(' ', 80));
  EXPECT_EQ(rig.window.screenRowBytes(23), repeat(' ', 80));
  EXPECT_EQ(rig.console.cursorColumn(), 0);
  EXPECT_EQ(rig.console.cursorRow(), 23);
}

TEST(OutputWrite, DrawsOnlyTheCellsItWrites) {
  ConsoleRig rig;
  rig.console.writeConsole("hello");
  rig.window.resetCounts();
  rig.console.locate(10, 4);
  rig.console.writeConsole(sj("abあ\r\nx"));
  EXPECT_EQ(rig.window.cellsDrawn(), 5u);
  EXPECT_EQ(rig.window.clears(), 0);
}

TEST(OutputWrite, CellsKeepTheForegroundAndDrawingTheyWereWrittenWith) {
  ConsoleRig rig;
  rig.console.setColor(2);
  rig.console.writeConsole("r");
  rig.console.setColor(12);
  rig.console.writeConsole("g");
  EXPECT_EQ(rig.console.cells().at(0, 0), (ConsoleCell{'r', 2, false}));
  EXPECT_EQ(rig.console.cells().at(0, 1), (ConsoleCell{'g', 12, true}));
  // Normal: red ink on the layer (black). Reverse: the background value
  // (black) on a block of the foreground value (green, code 4).
  EXPECT_EQ(rig.window.screen()[0][0], (platform::Cell{'r', {255, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(rig.window.screen()[0][1], (platform::Cell{'g', {0, 0, 0}, {0, 255, 0}}));
}

}  // namespace
}  // namespace quorle
