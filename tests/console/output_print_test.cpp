// Print items: TAB expansion, the line-fit rule, the three separators and
// the number text.

#include <gtest/gtest.h>

#include <array>
#include <memory_resource>
#include <string>
#include <vector>

#include "console/console_output.h"
#include "runtime/failure.h"
#include "tests/support/test_support.h"

namespace quorle {
namespace {

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

struct Item {
  std::string text;  // CP932
  PrintSeparator separator;
};

struct PrintCase {
  const char* name;
  int column;  // the cursor column first, on row 0
  std::vector<Item> items;
  std::vector<std::string> rows;  // UTF-8, trailing blanks trimmed
  int cursorColumn, cursorRow;
};
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class PrintCases : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintCases, RowsAndCursor) {
  const PrintCase& c = GetParam();
  ConsoleRig rig;
  rig.console.locate(c.column, 0);
  rig.console.beginPrint();
  for (const Item& item : c.items) rig.console.printText(item.text, item.separator);
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    EXPECT_EQ(screenRow(rig.console, static_cast<int>(r)), c.rows[r])
        << "row " << r << screenDump(rig.console);
  }
  EXPECT_EQ(rig.console.cursorColumn(), c.cursorColumn) << screenDump(rig.console);
  EXPECT_EQ(rig.console.cursorRow(), c.cursorRow);
}

using S = PrintSeparator;
const std::string k80 = repeat('a', 80);
const std::string k75 = repeat('b', 75);

INSTANTIATE_TEST_SUITE_P(
    Items, PrintCases,
    ::testing::Values(
        // Reaching the right edge moves to the next row at once; the CR LF
        // then advances once more.
        PrintCase{"EightyBytesWithEndOfLineMoveTwoRows", 0, {{k80, S::EndOfLine}}, {k80, ""}, 0,
                  2},
        PrintCase{"LongItemAtColumnZeroWrapsWithoutALineBreakFirst", 0,
                  {{k80 + "cd", S::Adjacent}}, {k80, "cd"}, 2, 1},
        PrintCase{"ItemThatDoesNotFitMovesToTheNextRowFirst", 10, {{k75, S::Adjacent}}, {"", k75},
                  75, 1},
        PrintCase{"ItemThatJustFitsStaysOnTheRow", 10, {{repeat('c', 70), S::Adjacent}},
                  {repeat(' ', 10) + repeat('c', 70), ""}, 0, 1},
        PrintCase{"AdjacentItemsFollowEachOther", 0, {{"ab", S::Adjacent}, {"cd", S::EndOfLine}},
                  {"abcd"}, 0, 1},
        PrintCase{"EmptyItemWithEndOfLineEndsTheLine", 5, {{"", S::EndOfLine}}, {""}, 0, 1},
        PrintCase{"TabToTheNextMultipleOfEight", 0, {{"a\tb", S::Adjacent}}, {"a       b"}, 9, 0},
        PrintCase{"TabCountsFromTheCursorColumn", 3, {{"\tx", S::Adjacent}}, {"        x"}, 9, 0},
        PrintCase{"TabOnATabStopGivesEightBlanks", 0, {{"\tx", S::Adjacent}}, {"        x"}, 9,
                  0},
        // From column 70 the item would pass the edge: its tab counts from
        // column 0, where the line-fit rule puts it.
        PrintCase{"TabOfAnItemThatMovesToTheNextRow", 70, {{"\t" + repeat('d', 10), S::Adjacent}},
                  {"", repeat(' ', 8) + repeat('d', 10)}, 18, 1},
        PrintCase{"NextZoneFillsFiveZonesThenEndsTheLine", 0,
                  {{"A", S::NextZone}, {"B", S::NextZone}, {"C", S::NextZone}, {"D", S::NextZone},
                   {"E", S::NextZone}, {"F", S::NextZone}},
                  {"A             B             C             D             E", "F"}, 14, 1},
        PrintCase{"NextZoneOnAZoneStartGivesAFullZone", 0, {{"", S::NextZone}}, {""}, 14, 0},
        PrintCase{"NextZoneAfterAFullZoneText", 0, {{repeat('z', 14), S::NextZone}},
                  {repeat('z', 14)}, 28, 0},
        PrintCase{"NextZoneAfterATextThatFilledTheRow", 0, {{k80, S::NextZone}}, {k80, ""}, 14,
                  1},
        PrintCase{"NextZoneNearTheEndEndsTheLine", 60, {{"x", S::NextZone}},
                  {repeat(' ', 60) + "x", ""}, 0, 1},
        // The zone counts from the cursor column plus the text while that
        // stays inside the line...
        PrintCase{"NextZoneCountsFromTheCursorColumnPlusTheText", 10,
                  {{repeat('m', 20), S::NextZone}}, {repeat(' ', 10) + repeat('m', 20)}, 42, 0},
        // ...and from column 0 once it does not: the item moved to the next
        // row, but its zone is a full 14 blanks, not the rest of the zone the
        // text ends in there.
        PrintCase{"NextZoneAfterALineFitBreakCountsFromColumnZero", 70,
                  {{repeat('n', 20), S::NextZone}}, {"", repeat('n', 20)}, 34, 1}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return info.param.name; });

TEST(PrintNumber, NumbersHaveTheirSignPlaceAndOneBlankBehind) {
  ConsoleRig rig;
  rig.console.printNumber(5.0f, PrintSeparator::EndOfLine);
  rig.console.printNumber(-2.0f, PrintSeparator::Adjacent);
  rig.console.printNumber(300.0f, PrintSeparator::Adjacent);
  EXPECT_EQ(rig.console.rowBytes(0).substr(0, 4), " 5  ");
  EXPECT_EQ(rig.console.rowBytes(1).substr(0, 10), "-2  300   ");
  EXPECT_EQ(rig.console.cursorColumn(), 8);
  EXPECT_EQ(rig.console.cursorRow(), 1);
}

TEST(PrintNumber, SixSignificantDigits) {
  ConsoleRig rig;
  rig.console.printNumber(1.0f / 3.0f, PrintSeparator::Adjacent);
  EXPECT_EQ(screenRow(rig.console, 0), " .333333");
}

TEST(PrintItem, GoesToTheScreenInOneOutput) {
  ConsoleRig rig;
  rig.console.locate(10, 0);
  rig.window.resetCounts();
  rig.console.printText(k75, PrintSeparator::EndOfLine);
  // One output: the 75 cells, no redraw of anything else.
  EXPECT_EQ(rig.window.cellsDrawn(), 75u);
  EXPECT_EQ(rig.console.cursorRow(), 2);
}

TEST(PrintItem, RunningOutOfMemoryForTheCopyIsError89) {
  std::array<std::byte, 64> buffer;
  std::pmr::monotonic_buffer_resource tiny(buffer.data(), buffer.size(),
                                           std::pmr::null_memory_resource());
  try {
    makePrintItem(repeat('\t', 100), PrintSeparator::EndOfLine, 0, 80, &tiny);
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number, 89);
  }
}

}  // namespace
}  // namespace quorle
