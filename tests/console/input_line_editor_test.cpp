// The line editor over a scripted window: what a typed line returns, what
// the screen shows afterwards (cell buffer and drawn picture alike), where
// the cursor and caret stand while typing, and the ways out.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/key_codes.h"
#include "platform/scripted_window.h"
#include "runtime/encoding.h"
#include "runtime/failure.h"
#include "runtime/run_state.h"
#include "tests/support/test_support.h"

namespace quorle {
namespace {

std::string trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// Records, each time the console waits for the window, where the cursor
// and the caret stand and how many cells have been drawn so far.
class ObservedWindow : public platform::ScriptedWindow {
 public:
  struct Seen {
    int column, row;  // the console's cursor
    bool caret;
    int caretColumn, caretRow;
    std::size_t cellsDrawn;
  };
  const Console* console = nullptr;
  std::vector<Seen> seen;

  std::optional<platform::Event> nextEvent(std::optional<int> timeoutMs) override {
    if (console) {
      seen.push_back(Seen{console->cursorColumn(), console->cursorRow(), caretVisible(),
                          caretColumn(), caretRow(), cellsDrawn()});
    }
    return ScriptedWindow::nextEvent(timeoutMs);
  }
};

class LineEditorTest : public testing::Test {
 protected:
  LineEditorTest() {
    window.console = &console;
    run.setEventPump(&console);
    run.setConsole(&console);
  }

  // A row of the cell buffer as UTF-8, trailing blanks dropped; the drawn
  // picture must show the same bytes.
  std::string row(int r) {
    EXPECT_EQ(console.rowBytes(r), window.screenRowBytes(r)) << "row " << r << " drawn";
    return u8(trimmed(console.rowBytes(r)));
  }
  std::string bytesAt(int r, int column, int count) {
    return console.rowBytes(r).substr(static_cast<std::size_t>(column),
                                      static_cast<std::size_t>(count));
  }
  std::string read() { return console.readLine(255); }

  ObservedWindow window;
  RunState run;
  Console console{window, run};
};

TEST_F(LineEditorTest, TypedKeysThenEnterGiveTheLine) {
  window.keys(sj("ab日本")).key(keys::Enter);
  EXPECT_EQ(read(), sj("ab日本"));
  EXPECT_EQ(row(0), "ab日本");
  EXPECT_EQ(console.cursorColumn(), 0);
  EXPECT_EQ(console.cursorRow(), 1);
  EXPECT_FALSE(window.caretVisible());
  // While typing the caret shows at the cursor cell, which follows the
  // offset: nothing moves while a lead byte waits for its trail byte.
  ASSERT_GE(window.seen.size(), 6u);
  const std::vector<int> columns = {0, 1, 2, 2, 4, 4};
  for (std::size_t i = 0; i < columns.size(); ++i) {
    EXPECT_TRUE(window.seen[i].caret) << i;
    EXPECT_EQ(window.seen[i].column, columns[i]) << i;
    EXPECT_EQ(window.seen[i].caretColumn, columns[i]) << i;
    EXPECT_EQ(window.seen[i].caretRow, 0) << i;
  }
}

TEST_F(LineEditorTest, TheEntryStartsAtTheCursorAfterThePrompt) {
  console.writeConsole("Name? ");
  window.keys("xyz").key(keys::Home).keys("A").key(keys::Enter);
  EXPECT_EQ(read(), "Axyz");
  EXPECT_EQ(row(0), "Name? Axyz");
  EXPECT_EQ(console.cursorRow(), 1);
}

TEST_F(LineEditorTest, TheLimitIs255BytesWithABeep) {
  window.keys(std::string(255, 'a')).keys("b").key(keys::Enter);
  EXPECT_EQ(read(), std::string(255, 'a'));
  EXPECT_EQ(window.beeps(), 1);
  EXPECT_EQ(row(3), std::string(15, 'a'));
  EXPECT_EQ(row(4), "");
}

TEST_F(LineEditorTest, ADoubleByteCharacterAfter254BytesBeeps) {
  window.keys(std::string(254, 'a')).keys(sj("本")).keys("z").key(keys::Enter);
  EXPECT_EQ(read(), std::string(254, 'a') + "z");
  EXPECT_EQ(window.beeps(), 1);
}

TEST_F(LineEditorTest, OverwritingTheLastByteWithADoubleByteCharacterChecksTheLimit) {
  window.keys(std::string(255, 'a')).key(keys::Left).key(keys::Insert).keys(sj("本")).keys("b");
  window.key(keys::Enter);
  EXPECT_EQ(read(), std::string(254, 'a') + "b");
  EXPECT_EQ(window.beeps(), 1);
}

TEST_F(LineEditorTest, InsertingInTheMiddleOfJapaneseText) {
  window.keys(sj("日本語")).key(keys::Left).key(keys::Left).keys(sj("x本")).key(keys::Enter);
  EXPECT_EQ(read(), sj("日x本本語"));
  EXPECT_EQ(row(0), "日x本本語");
  // The caret stood on 本 (column 2) before the insertion, then after x.
  bool sawTwo = false, sawThree = false;
  for (const auto& s : window.seen) {
    sawTwo |= s.column == 2;
    sawThree |= s.column == 3;
  }
  EXPECT_TRUE(sawTwo);
  EXPECT_TRUE(sawThree);
}

struct OverwriteCase {
  const char* name;
  std::string typed;  // the entry before: typed, then Home
  int rights;         // Right presses after Home
  std::string over;   // typed with insert mode off
  std::string line;
};
void PrintTo(const OverwriteCase& c, std::ostream* os) { *os << c.name; }

class OverwriteTest : public LineEditorTest, public testing::WithParamInterface<OverwriteCase> {};

TEST_P(OverwriteTest, ReplacesWithTheDoubleByteRules) {
  const OverwriteCase& c = GetParam();
  window.keys(c.typed).key(keys::Home);
  for (int i = 0; i < c.rights; ++i) window.key(keys::Right);
  window.key(keys::Insert).keys(c.over).key(keys::Enter);
  EXPECT_EQ(read(), c.line);
  EXPECT_EQ(trimmed(console.rowBytes(0)), trimmed(c.line));
  EXPECT_EQ(console.rowBytes(0), window.screenRowBytes(0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverwriteTest,
    testing::Values(
        OverwriteCase{"SingleOverSingle", "abc", 0, "x", "xbc"},
        OverwriteCase{"DoubleOverDouble", sj("日本"), 0, sj("語"), sj("語本")},
        OverwriteCase{"SingleOverDoubleLeavesABlank", sj("日本"), 0, "a", sj("a 本")},
        OverwriteCase{"DoubleOverTwoSingles", "abc", 0, sj("本"), sj("本c")},
        OverwriteCase{"DoubleOverSingleBeforeDouble", sj("a日b"), 0, sj("本"), sj("本 b")},
        OverwriteCase{"DoubleOverTheLastSingleLengthens", "ab", 1, sj("本"), sj("a本")},
        OverwriteCase{"AtTheEndAppends", "ab", 2, sj("c本"), sj("abc本")},
        OverwriteCase{"RunsOnOverSeveral", sj("日本語"), 1, "xyz", sj("日xyz ")}),
    [](const testing::TestParamInfo<OverwriteCase>& info) { return info.param.name; });

TEST_F(LineEditorTest, MovesAndDeletesAtTheEdgesDoNothing) {
  window.keys("ab").key(keys::Right).key(keys::Delete);         // at the end
  window.key(keys::Home).key(keys::Left).key(keys::Backspace);  // at the start
  window.keys("x").key(keys::Enter);  // proves the cursor is at the start
  EXPECT_EQ(read(), "xab");
  EXPECT_EQ(row(0), "xab");
}

TEST_F(LineEditorTest, BackspaceAndDeleteTakeWholeCharactersAndBlankWhatIsLeft) {
  window.keys(sj("a日b語c")).key(keys::Left).key(keys::Left).key(keys::Backspace);  // takes b
  window.key(keys::Home).key(keys::Right).key(keys::Delete).key(keys::Enter);
  EXPECT_EQ(read(), sj("a語c"));
  EXPECT_EQ(row(0), "a語c");
  EXPECT_EQ(bytesAt(0, 4, 4), "    ");
}

TEST_F(LineEditorTest, HomeEraseToEndAndEraseAll) {
  window.keys("abcdef").key(keys::Home).key(keys::Right).key(keys::Right);
  window.key(keys::CtrlE).keys("X");
  window.key(keys::Enter);
  EXPECT_EQ(read(), "abX");
  EXPECT_EQ(row(0), "abX");

  window.keys(std::string(100, 'q')).key(keys::Clear).keys("z").key(keys::Enter);
  EXPECT_EQ(read(), "z");
  EXPECT_EQ(row(1), "z");
  EXPECT_EQ(row(2), "");  // the second row of the erased entry is blank again
}

TEST_F(LineEditorTest, OtherControlCodesAreIgnored) {
  window.keys("a");
  // Codes of the table that the line editor leaves alone, and codes of no key
  // of the table (Ctrl+A, NUL, LF).
  for (std::uint8_t code : {keys::Up, keys::Down, std::uint8_t{0x01}, keys::Tab, keys::Escape,
                            std::uint8_t{0x00}, std::uint8_t{0x0A}}) {
    window.key(code);
  }
  window.keys("b").key(keys::Enter);
  EXPECT_EQ(read(), "ab");
}

TEST_F(LineEditorTest, InsertModeIsOnAgainAtTheNextLine) {
  window.keys("ab").key(keys::Home).key(keys::Insert).keys("x").key(keys::Enter);
  window.keys("cd").key(keys::Home).keys("y").key(keys::Enter);
  EXPECT_EQ(read(), "xb");
  EXPECT_EQ(read(), "ycd");
}

TEST_F(LineEditorTest, APendingLeadByteWaitsThroughControlCodes) {
  const std::string ni = sj("日");
  window.keys("ab").key(static_cast<std::uint8_t>(ni[0])).key(keys::Home);
  window.key(static_cast<std::uint8_t>(ni[1])).key(keys::Enter);
  EXPECT_EQ(read(), ni + "ab");
  EXPECT_EQ(row(0), "日ab");
}

TEST_F(LineEditorTest, ALeadByteTakesWhateverByteComesNext) {
  const std::string ni = sj("日");
  window.key(static_cast<std::uint8_t>(ni[0])).keys("A").keys("b").key(keys::Enter);
  const std::string line = read();
  ASSERT_EQ(line.size(), 3u);
  EXPECT_EQ(line, ni.substr(0, 1) + "Ab");
}

TEST_F(LineEditorTest, ADoubleByteCharacterNeverStraddlesTheRightEdge) {
  window.keys(std::string(79, 'a')).keys(sj("日")).key(keys::Enter);
  EXPECT_EQ(read(), std::string(79, 'a') + sj("日"));
  EXPECT_EQ(bytesAt(0, 79, 1), " ");
  EXPECT_EQ(row(1), "日");
  EXPECT_EQ(console.cursorRow(), 2);
  EXPECT_EQ(console.cursorColumn(), 0);
}

TEST_F(LineEditorTest, TheCursorFollowsTheWrappedCharacter) {
  window.keys(std::string(79, 'a')).keys(sj("日"));
  window.key(keys::Left);  // onto 日: column 0 of the next row
  window.key(keys::Left);  // onto the last a: column 78
  window.key(keys::Enter);
  read();
  ASSERT_GE(window.seen.size(), 3u);
  const auto& onKanji = window.seen[window.seen.size() - 2];
  const auto& onLastA = window.seen[window.seen.size() - 1];
  EXPECT_EQ(onKanji.column, 0);
  EXPECT_EQ(onKanji.row, 1);
  EXPECT_EQ(onLastA.column, 78);
  EXPECT_EQ(onLastA.row, 0);
}

TEST_F(LineEditorTest, ShorteningRewrapsAndBlanksTheRowLeft) {
  window.keys(std::string(79, 'a')).keys(sj("日"));
  window.key(keys::Home).key(keys::Delete).key(keys::Enter);
  EXPECT_EQ(read(), std::string(78, 'a') + sj("日"));
  EXPECT_EQ(row(0), std::string(78, 'a') + "日");
  EXPECT_EQ(row(1), "");
}

TEST_F(LineEditorTest, TheEchoScrollsAtTheBottomRowAndTheStartMovesUp) {
  console.setCursor(0, 22);
  console.writeConsole("top");
  console.setCursor(0, 23);
  console.writeConsole(std::string(70, 'x'));
  window.keys(std::string(15, 'a'));  // the 10th a reaches the right edge: a new bottom row
  window.key(keys::Home).keys("z").key(keys::Enter);
  EXPECT_EQ(read(), "z" + std::string(15, 'a'));
  // One scroll for the entry, one for the line end after it.
  EXPECT_EQ(window.scrolls(), 2);
  EXPECT_EQ(row(20), "top");
  EXPECT_EQ(row(21), std::string(70, 'x') + "z" + std::string(9, 'a'));
  EXPECT_EQ(row(22), std::string(6, 'a'));
  EXPECT_EQ(row(23), "");
  EXPECT_EQ(console.cursorRow(), 23);
  EXPECT_EQ(console.cursorColumn(), 0);
}

TEST_F(LineEditorTest, AWrappedDoubleByteCharacterOnTheBottomRowScrolls) {
  console.setCursor(0, 23);
  console.writeConsole(std::string(79, 'x'));
  window.keys(sj("日")).key(keys::Enter);
  EXPECT_EQ(read(), sj("日"));
  EXPECT_EQ(row(21), std::string(79, 'x'));
  EXPECT_EQ(row(22), "日");
}

TEST_F(LineEditorTest, OnlyTheChangedCellsAreDrawn) {
  window.keys("abcdef").key(keys::Home).keys("x");  // insert: x and the six after it
  window.key(keys::Insert).keys("y");               // overwrite: one cell
  window.key(keys::CtrlE);                          // five cells blanked
  window.key(keys::Enter);
  read();
  ASSERT_GE(window.seen.size(), 11u);
  const auto drawnBy = [&](std::size_t i) {
    return window.seen[i + 1].cellsDrawn - window.seen[i].cellsDrawn;
  };
  EXPECT_EQ(drawnBy(0), 1u);  // 'a'
  EXPECT_EQ(drawnBy(6), 0u);  // Home moves only
  EXPECT_EQ(drawnBy(7), 7u);  // x inserted before abcdef
  EXPECT_EQ(drawnBy(8), 0u);  // Insert switches only
  EXPECT_EQ(drawnBy(9), 1u);  // y over a
  EXPECT_EQ(window.seen.back().cellsDrawn - window.seen[10].cellsDrawn, 5u);
  EXPECT_EQ(row(0), "xy");
}

TEST_F(LineEditorTest, QueuedCodesComeFirstAndTypedAheadKeysAreDropped) {
  for (char c : std::string("xy")) console.keys().push(static_cast<std::uint8_t>(c));
  window.keys("z").key(keys::Enter);
  EXPECT_EQ(read(), "xyz");

  for (char c : "ab" + keyBytes({keys::Enter}) + "cd") {
    console.keys().push(static_cast<std::uint8_t>(c));
  }
  EXPECT_EQ(read(), "ab");
  EXPECT_TRUE(console.keys().empty());
  window.keys("e").key(keys::Enter);
  EXPECT_EQ(read(), "e");
}

TEST_F(LineEditorTest, CtrlCMakesTheBreakStop) {
  window.keys("ab").key(keys::Break).keys("c").key(keys::Enter);
  EXPECT_THROW(read(), BreakStop);
  EXPECT_EQ(row(0), "ab");
  EXPECT_FALSE(window.caretVisible());
}

TEST_F(LineEditorTest, CtrlXMovesToTheEndWritesALineEndAndBreaks) {
  window.keys(std::string(85, 'a')).key(keys::Home).key(keys::CtrlX);
  EXPECT_THROW(read(), BreakStop);
  EXPECT_EQ(console.cursorRow(), 2);
  EXPECT_EQ(console.cursorColumn(), 0);
  EXPECT_EQ(row(1), "aaaaa");
}

TEST_F(LineEditorTest, ClosingTheWindowWhileTypingEndsTheProgram) {
  window.keys("ab").close();
  try {
    read();
    ADD_FAILURE() << "the line returned";
  } catch (const ProgramEnd& end) {
    EXPECT_FALSE(end.status);
  }
}

}  // namespace
}  // namespace quorle
