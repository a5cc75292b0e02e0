// The console's state operations: locate, setColor, clearScreen and pause,
// their argument errors, the colours as drawn, and a window that is gone.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "runtime/failure.h"
#include "tests/support/test_support.h"

namespace quorle {
namespace {

// Everything an argument error must leave as it was.
struct Snapshot {
  CellBuffer cells;
  int column, row, foreground, background;
  bool reverse, caret;
  std::vector<std::vector<platform::Cell>> screen;
  std::uint64_t clock;

  // Takes both sides: the console's buffer, cursor and colours, and the window's caret, picture
  // and clock. The clock shows whether a refused pause let time pass.
  static Snapshot of(ConsoleRig& rig) {
    return Snapshot{rig.console.cells(),      rig.console.cursorColumn(),
                    rig.console.cursorRow(),  rig.console.foreground(),
                    rig.console.background(), rig.console.reverse(),
                    rig.window.caretVisible(), rig.window.screen(),
                    rig.window.tickMs()};
  }
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// One console call and its name, used for the argument errors and for the closed window alike. The
// name becomes part of the test's name, so it must be unique within its suite and hold only
// letters, digits and underscores.
struct ArgumentCase {
  const char* name;
  std::function<void(Console&)> call;
};
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class ArgumentErrors : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentErrors, RaiseError5AndChangeNothing) {
  ConsoleRig rig;
  // Colours, cursor and text are moved off their starting values first, so that a call that resets
  // them before failing shows up as a change.
  rig.console.setColor(3, 4);
  rig.console.clearScreen();
  rig.console.locate(7, 9);
  rig.console.writeConsole("xyz");
  const Snapshot before = Snapshot::of(rig);
  try {
    GetParam().call(rig.console);
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number, 5);
  }
  EXPECT_TRUE(Snapshot::of(rig) == before);
}

// Columns run from 0 to 79, rows from 0 to 23, colours from 0 to 15 and clear modes up to 5; the
// cases step just past these ends. Those with a good first argument and a bad later one demand
// that every argument is checked before one is applied: locate(1, 1, 2) may not move the cursor,
// and setColor(0, 16) may not change the foreground.
INSTANTIATE_TEST_SUITE_P(
    Console, ArgumentErrors,
    ::testing::Values(
        ArgumentCase{"LocateColumn80", [](Console& c) { c.locate(80, 0); }},
        ArgumentCase{"LocateRow24", [](Console& c) { c.locate(0, 24); }},
        ArgumentCase{"LocateColumnMinus1", [](Console& c) { c.locate(-1, 0); }},
        ArgumentCase{"LocateRowMinus1", [](Console& c) { c.locate(std::nullopt, -1); }},
        ArgumentCase{"LocateGoodPlaceBadFlag", [](Console& c) { c.locate(1, 1, 2); }},
        ArgumentCase{"SetColorForeground16", [](Console& c) { c.setColor(16); }},
        ArgumentCase{"SetColorForegroundMinus1", [](Console& c) { c.setColor(-1); }},
        ArgumentCase{"SetColorGoodForegroundBadBackground", [](Console& c) { c.setColor(0, 16); }},
        ArgumentCase{"ClearScreenMode6", [](Console& c) { c.clearScreen(6); }},
        ArgumentCase{"ClearScreenModeMinus1", [](Console& c) { c.clearScreen(-1); }},
        ArgumentCase{"Pause3277", [](Console& c) { c.pause(3277); }},
        ArgumentCase{"PauseMinus1", [](Console& c) { c.pause(-1); }}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) { return info.param.name; });

TEST(Locate, LastCellIsAcceptedAndOmittedArgumentsStay) {
  ConsoleRig rig;
  rig.console.locate(79, 23);
  EXPECT_EQ(rig.console.cursorColumn(), 79);
  EXPECT_EQ(rig.console.cursorRow(), 23);
  rig.console.locate(std::nullopt, 4);
  EXPECT_EQ(rig.console.cursorColumn(), 79);
  EXPECT_EQ(rig.console.cursorRow(), 4);
  rig.console.locate(12, std::nullopt);
  EXPECT_EQ(rig.console.cursorColumn(), 12);
  EXPECT_EQ(rig.console.cursorRow(), 4);
}

TEST(Locate, CursorFlagShowsAndHidesTheCaret) {
  ConsoleRig rig;
  rig.console.locate(3, 2, 1);
  EXPECT_TRUE(rig.window.caretVisible());
  EXPECT_EQ(rig.window.caretColumn(), 3);
  EXPECT_EQ(rig.window.caretRow(), 2);
  rig.console.writeConsole("ab");
  EXPECT_EQ(rig.window.caretColumn(), 5);  // it follows the cursor
  rig.console.locate(std::nullopt, std::nullopt, 0);
  EXPECT_FALSE(rig.window.caretVisible());
}

TEST(SetColor, ChangesNothingOnScreenUntilTheNextClearOrText) {
  ConsoleRig rig;
  rig.console.writeConsole("abc");
  auto screen = rig.window.screen();
  rig.console.setColor(0, 15);
  EXPECT_TRUE(rig.window.screen() == screen) << screenDump(rig.window);
  EXPECT_EQ(rig.console.foreground(), 0);
  EXPECT_EQ(rig.console.background(), 15);
}

TEST(SetColor, BlackOnWhiteAfterTheClear) {
  ConsoleRig rig;
  rig.console.setColor(0, 15);
  rig.console.clearScreen();
  const platform::Rgb black{0, 0, 0}, white{255, 255, 255};
  for (int r = 0; r < 24; ++r) {
    for (int c = 0; c < 80; ++c) ASSERT_EQ(rig.window.screen()[r][c].paper, white) << r << "," << c;
  }
  rig.console.writeConsole(sj("問題"));
  // Each byte of a CP932 character has its own cell. Cell 0 holds 0x96, the first byte of the
  // first character, cell 1 its second byte in the same ink, and cell 2 starts the second
  // character.
  EXPECT_EQ(rig.window.screen()[0][0], (platform::Cell{0x96, black, white}));
  EXPECT_EQ(rig.window.screen()[0][1].ink, black);
  EXPECT_EQ(rig.window.screen()[0][2].paper, white);
}

struct ColourCase {
  int foreground, background;
  platform::Rgb ink, paper;  // of a character written after the clear
};

// "Fg7Bg0": the colours set before the clear.
std::string nameOf(const ColourCase& c) {
  return "Fg" + std::to_string(c.foreground) + "Bg" + std::to_string(c.background);
}
// What GoogleTest prints of the case, and so CTest lists: its name.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << nameOf(c); }

class DrawnColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(DrawnColours, OfACharacterAfterTheClear) {
  const ColourCase& c = GetParam();
  ConsoleRig rig;
  rig.console.setColor(c.foreground, c.background);
  rig.console.clearScreen();
  rig.console.writeConsole("x");
  EXPECT_EQ(rig.window.screen()[0][0].ink, c.ink);
  EXPECT_EQ(rig.window.screen()[0][0].paper, c.paper);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DrawnColours,
    ::testing::Values(ColourCase{7, 0, {255, 255, 255}, {0, 0, 0}},     // the initial look
                      ColourCase{1, 1, {0, 0, 255}, {128, 128, 128}},   // blue on gray
                      ColourCase{6, 4, {255, 255, 0}, {128, 0, 0}},     // yellow on maroon
                      ColourCase{2, 14, {255, 0, 0}, {192, 192, 192}},  // red on silver
                      ColourCase{4, 10, {0, 255, 0}, {0, 128, 128}},    // green on teal
                      // 8..15: the colour of n - 8 as the block, the
                      // background value as the character.
                      ColourCase{9, 15, {255, 255, 255}, {0, 0, 255}},
                      ColourCase{15, 12, {128, 128, 0}, {255, 255, 255}}),
    [](const auto& info) { return nameOf(info.param); });

TEST(SetColor, ForegroundBelow8EndsReverseDrawing) {
  ConsoleRig rig;
  rig.console.setColor(13);
  EXPECT_TRUE(rig.console.reverse());
  rig.console.setColor(5);
  EXPECT_FALSE(rig.console.reverse());
  rig.console.setColor(std::nullopt, 3);  // the background alone keeps it
  EXPECT_FALSE(rig.console.reverse());
  EXPECT_EQ(rig.console.foreground(), 5);
}

TEST(ClearScreen, BlanksEveryCellWithTheCurrentColoursAndHomesTheCursor) {
  ConsoleRig rig;
  // The 200 characters fill rows 0 and 1 and 40 cells of row 2, so the clear has text to remove
  // and a cursor to bring home.
  rig.console.writeConsole(std::string(200, 'q'));
  rig.console.setColor(2, 5);
  rig.window.resetCounts();
  rig.console.clearScreen();
  EXPECT_EQ(rig.window.clears(), 1);
  EXPECT_EQ(rig.console.cursorColumn(), 0);
  EXPECT_EQ(rig.console.cursorRow(), 0);
  for (int r = 0; r < CellBuffer::kRows; ++r) {
    for (int c = 0; c < CellBuffer::kCells; ++c) {
      ASSERT_EQ(rig.console.cells().at(r, c), (ConsoleCell{0x20, 2, false})) << r << "," << c;
    }
  }
  // Background 5 gives paper 255,0,0, which is also the ink of foreground 2, so both colours of
  // this blank are equal.
  EXPECT_EQ(rig.window.screen()[3][3], (platform::Cell{0x20, {255, 0, 0}, {255, 0, 0}}));
  EXPECT_EQ(rig.console.screenText(), "");
}

TEST(ClearScreen, ModesUpTo5ClearTheWholeScreen) {
  for (int mode = 1; mode <= 5; ++mode) {
    ConsoleRig rig;
    rig.console.writeConsole("abc\r\ndef");
    rig.console.clearScreen(mode);
    EXPECT_EQ(rig.console.screenText(), "") << mode;
    EXPECT_EQ(rig.console.cursorRow(), 0) << mode;
  }
}

TEST(Pause, TwoHundredTakesTwoSecondsOfTheWindowsClock) {
  ConsoleRig rig;
  rig.window.wait(5000);
  // The argument counts hundredths of a second: 200 * 10 ms = 2000 ms. The scripted wait of 5000
  // ms is used only in part, and its other 3000 ms remain as one pending entry.
  rig.console.pause(200);
  EXPECT_EQ(rig.window.tickMs(), 2000u);
  EXPECT_EQ(rig.window.pending(), 1u);  // the rest of the scripted time
}

TEST(Pause, ZeroReturnsAtOnce) {
  ConsoleRig rig;
  rig.window.key('a');
  // A pause of 0 does not take even an event that is already waiting: the key is still in the
  // script afterwards.
  rig.console.pause(0);
  EXPECT_EQ(rig.window.tickMs(), 0u);
  EXPECT_EQ(rig.window.pending(), 1u);
}

TEST(Pause, KeysAndRepaintsAreHandledAndKeysStayQueued) {
  ConsoleRig rig;
  rig.console.writeConsole("shown");
  // The keys come at 300 ms and the repaint at 600, and then the script is empty; the pause still
  // lasts its full 1000 ms. The repaint has to be handled during the pause for the lost row to
  // come back.
  rig.window.wait(300).keys("ab").wait(300).event({platform::EventKind::Repaint});
  rig.window.clear({});  // the picture is lost
  rig.console.pause(100);
  EXPECT_EQ(rig.window.tickMs(), 1000u);
  EXPECT_EQ(rig.console.keys().size(), 2);
  EXPECT_EQ(windowRow(rig.window, 0), "shown");
}

TEST(Pause, CtrlCStopsItAtOnceAndEmptiesTheQueue) {
  ConsoleRig rig;
  rig.window.wait(500).key(keys::Break).key('b');
  EXPECT_THROW(rig.console.pause(200), BreakStop);
  EXPECT_EQ(rig.window.tickMs(), 500u);
  EXPECT_TRUE(rig.console.keys().empty());
  EXPECT_EQ(rig.window.pending(), 1u);  // 'b' was never taken
}

TEST(Pause, CtrlCBehindOtherKeysDoesNotStopIt) {
  ConsoleRig rig;
  // A pause ends early when the break is the first key in the queue. Here a stands in front of it,
  // so the full 1000 ms pass and both keys stay.
  rig.window.key('a').key(keys::Break);
  rig.console.pause(100);
  EXPECT_EQ(rig.window.tickMs(), 1000u);
  EXPECT_EQ(rig.console.keys().size(), 2);
  // The next statement boundary takes it.
  EXPECT_TRUE(rig.run.breakPending());
}

TEST(Pause, ClosingTheWindowEndsThePauseAndTheProgram) {
  ConsoleRig rig;
  // The close comes at 700 ms and cuts off the other 1300 ms. The pause leaves by throwing
  // ProgramEnd with no status set, not by returning.
  rig.window.wait(700).close();
  try {
    rig.console.pause(200);
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_FALSE(end.status.has_value());
  }
  EXPECT_EQ(rig.window.tickMs(), 700u);
}

// Every console operation on a window that is gone fails with error 1000.
class GoneWindow : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(GoneWindow, RaisesError1000) {
  ConsoleRig rig;
  rig.window.close();
  // close() only puts the event in the script, and the window counts as closed once that event is
  // taken. Without this call the operation under test would meet an open window.
  rig.window.nextEvent(0);  // the window takes its close
  ASSERT_FALSE(rig.window.isOpen());
  try {
    GetParam().call(rig.console);
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number, 1000);
  }
}

// The arguments are all within range, so error 5 cannot come in place of error 1000. setColor is
// listed although it draws nothing by itself: it too must notice that the window is gone.
INSTANTIATE_TEST_SUITE_P(
    Console, GoneWindow,
    ::testing::Values(
        ArgumentCase{"WriteConsole", [](Console& c) { c.writeConsole("a"); }},
        ArgumentCase{"ClearScreen", [](Console& c) { c.clearScreen(); }},
        ArgumentCase{"SetColor", [](Console& c) { c.setColor(1, 2); }},
        ArgumentCase{"Locate", [](Console& c) { c.locate(1, 1); }},
        ArgumentCase{"BeginPrint", [](Console& c) { c.beginPrint(); }},
        ArgumentCase{"PrintText", [](Console& c) { c.printText("a", PrintSeparator::EndOfLine); }},
        ArgumentCase{"PrintNumber", [](Console& c) { c.printNumber(1, PrintSeparator::Adjacent); }},
        ArgumentCase{"Pause", [](Console& c) { c.pause(10); }},
        ArgumentCase{"PutCells", [](Console& c) { c.putCells(0, 0, "a"); }}),
    [](const ::testing::TestParamInfo<ArgumentCase>& info) { return info.param.name; });

}  // namespace
}  // namespace quorle
