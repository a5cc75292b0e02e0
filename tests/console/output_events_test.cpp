// The console's window events: keys into the queue, repaint and resize from
// the cell buffer, the copy entries, and the pumps the run state and the
// input side use.

#include <gtest/gtest.h>

#include <string>

#include "platform/key_codes.h"
#include "runtime/failure.h"
#include "tests/support/test_support.h"

namespace quorle {
namespace {

using platform::Event;
using platform::EventKind;

// The queue holds 255 keys, so of the 256 sent here the last finds no room and causes the one
// beep. handleEvent still returns true for it: a full queue is no reason to stop.
TEST(Events, KeysGoIntoTheQueueAndAFullQueueBeeps) {
  ConsoleRig rig;
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(rig.console.handleEvent({EventKind::Key, 'k'}));
  EXPECT_EQ(rig.console.keys().size(), 255);
  EXPECT_EQ(rig.window.beeps(), 1);
  EXPECT_FALSE(rig.run.breakPending());
}

TEST(Events, CtrlCIsQueuedAndAsksForABreakEvenWhenTheQueueIsFull) {
  ConsoleRig rig;
  rig.console.handleEvent({EventKind::Key, keys::Break});
  EXPECT_EQ(rig.console.keys().peek(), 3);
  EXPECT_TRUE(rig.run.breakPending());

  // A second rig, with its queue already full when Ctrl+C comes. The key finds no room and beeps,
  // yet the break request is recorded apart from the queue, so a program that does not read its
  // keys can still be stopped.
  ConsoleRig full;
  for (int i = 0; i < 255; ++i) full.console.handleEvent({EventKind::Key, 'k'});
  full.console.handleEvent({EventKind::Key, keys::Break});
  EXPECT_EQ(full.window.beeps(), 1);
  EXPECT_TRUE(full.run.breakPending());
}

TEST(Events, CloseMeansQuit) {
  ConsoleRig rig;
  EXPECT_FALSE(rig.console.handleEvent({EventKind::Close}));
}

// What a person sees of the window's picture: each cell's byte and paper,
// and the ink of the cells that are not blank.
std::vector<platform::Cell> visible(const platform::ScriptedWindow& window) {
  std::vector<platform::Cell> out;
  for (const auto& row : window.screen()) {
    for (platform::Cell c : row) {
      // The ink of a blank cannot be seen, and a redraw may give it another value than the first
      // drawing did. Resetting it keeps such cells from counting as a difference.
      if (c.byte == ' ') c.ink = {};
      out.push_back(c);
    }
  }
  return out;
}

class RepaintEvents : public ::testing::TestWithParam<EventKind> {};

TEST_P(RepaintEvents, RedrawTheWholeScreenFromTheCellBuffer) {
  ConsoleRig rig;
  rig.console.setColor(0, 15);
  rig.console.clearScreen();
  rig.console.locate(32, 11);
  rig.console.writeConsole(sj("ＢＥＸＬproject\r\n"));
  rig.console.setColor(12);
  rig.console.writeConsole("rev");
  const auto picture = visible(rig.window);
  // Only the window is wiped; the cell buffer keeps its content. The counts are reset after this,
  // so the one clear checked below is the event's own.
  rig.window.clear({1, 2, 3});  // the picture is lost
  rig.window.resetCounts();
  EXPECT_TRUE(rig.console.handleEvent({GetParam()}));
  EXPECT_TRUE(visible(rig.window) == picture) << screenDump(rig.window);
  EXPECT_EQ(rig.window.clears(), 1);
  EXPECT_EQ(rig.window.cellsDrawn(), 24u * 80u);
  // The cursor is where it was: output goes on from there.
  EXPECT_EQ(rig.console.cursorColumn(), 3);
  EXPECT_EQ(rig.console.cursorRow(), 12);
}

INSTANTIATE_TEST_SUITE_P(Window, RepaintEvents,
                         ::testing::Values(EventKind::Repaint, EventKind::Resize),
                         [](const auto& info) {
                           return std::string(info.param == EventKind::Repaint ? "Repaint"
                                                                               : "Resize");
                         });

TEST(Events, CopyTextGivesEachRowToItsLastNonBlankAndLeavesOutBlankRows) {
  ConsoleRig rig;
  rig.console.locate(0, 2);
  rig.console.writeConsole(sj("現在問題は 5 問目まで   "));
  rig.console.locate(4, 10);
  rig.console.writeConsole("x y");
  rig.console.locate(0, 23);
  // Filling the last column of row 23 scrolls once: the text of row 2 ends up in row 1, that of
  // row 10 in row 9 and the z row in row 22. The copy holds these three lines, leading blanks
  // kept, trailing ones cut, with a CR LF after each, the last included.
  rig.console.writeConsole(std::string(80, 'z'));  // scrolls: rows move up
  rig.console.handleEvent({EventKind::CopyText});
  EXPECT_EQ(u8(rig.window.clipboardText()),
            "現在問題は 5 問目まで\r\n    x y\r\n" + std::string(80, 'z') + "\r\n");
}

TEST(Events, CopyPictureGivesTheWindowsPicture) {
  ConsoleRig rig;
  rig.console.writeConsole("abc");
  EXPECT_FALSE(rig.window.clipboardHasPicture());
  rig.console.handleEvent({EventKind::CopyPicture});
  EXPECT_TRUE(rig.window.clipboardHasPicture());
}

TEST(Events, PumpHandlesWhatIsWaitingAndNoMore) {
  ConsoleRig rig;
  rig.window.keys("ab").wait(100).key('c');
  // The pump takes a and b and stops at the scripted wait. That wait and the c behind it are the
  // two entries still pending.
  EXPECT_TRUE(rig.console.pumpPendingEvents());
  EXPECT_EQ(rig.console.keys().size(), 2);
  EXPECT_EQ(rig.window.tickMs(), 0u);  // it never waits
  EXPECT_EQ(rig.window.pending(), 2u);
}

TEST(Events, PumpReportsAClosedWindow) {
  ConsoleRig rig;
  rig.window.key('a').close().key('b');
  EXPECT_FALSE(rig.console.pumpPendingEvents());
  EXPECT_EQ(rig.console.keys().size(), 1);
  EXPECT_FALSE(rig.console.pumpPendingEvents());
}

TEST(Events, WaitAndHandleWaitsForTheNextEvent) {
  ConsoleRig rig;
  rig.window.wait(250).key('a').close();
  EXPECT_TRUE(rig.console.waitAndHandleEvent(std::nullopt));
  EXPECT_EQ(rig.window.tickMs(), 250u);
  EXPECT_EQ(rig.console.keys().pop(), 'a');
  EXPECT_FALSE(rig.console.waitAndHandleEvent(std::nullopt));
  EXPECT_FALSE(rig.console.waitAndHandleEvent(std::nullopt));
}

TEST(Events, WaitAndHandleWithATimeout) {
  ConsoleRig rig;
  rig.window.wait(1000).key('a');
  // The timeout ends inside the scripted 1000 ms, so the clock stops at 300 and the key is not
  // reached. Running out of time returns true, as a handled key does; a closed window gives false.
  EXPECT_TRUE(rig.console.waitAndHandleEvent(300));
  EXPECT_EQ(rig.window.tickMs(), 300u);
  EXPECT_TRUE(rig.console.keys().empty());
}

TEST(BuildingBlocks, PutCellsStoresAndDrawsOneRowWithoutMovingTheCursor) {
  ConsoleRig rig;
  rig.console.setColor(4);
  rig.console.locate(5, 5);
  rig.window.resetCounts();
  // putCells takes the row first, while locate and setCursor take the column first. The two bytes
  // 0x82 and 0xA0 fill cells 78 and 79, the last of the row, and reaching the edge this way
  // neither wraps nor moves the cursor.
  rig.console.putCells(3, 78, sj("あ"));
  EXPECT_EQ(rig.window.cellsDrawn(), 2u);
  EXPECT_EQ(rig.console.cells().at(3, 78), (ConsoleCell{0x82, 4, false}));
  EXPECT_EQ(rig.window.screen()[3][79].byte, 0xa0);
  EXPECT_EQ(rig.window.screen()[3][79].ink, (platform::Rgb{0, 255, 0}));
  EXPECT_EQ(rig.console.cursorColumn(), 5);
  EXPECT_EQ(rig.console.cursorRow(), 5);
}

TEST(BuildingBlocks, AdvanceRowScrollsAtTheBottomOnly) {
  ConsoleRig rig;
  rig.console.setCursor(7, 22);
  rig.console.advanceRow();
  EXPECT_EQ(rig.console.cursorColumn(), 0);
  EXPECT_EQ(rig.console.cursorRow(), 23);
  EXPECT_EQ(rig.window.scrolls(), 0);
  rig.console.advanceRow();
  EXPECT_EQ(rig.console.cursorRow(), 23);
  EXPECT_EQ(rig.window.scrolls(), 1);
}

TEST(BuildingBlocks, CaretShownFollowsTheCursor) {
  ConsoleRig rig;
  rig.console.setCursor(4, 6);
  EXPECT_FALSE(rig.window.caretVisible());
  // The cursor was set while the caret was hidden; showing the caret must pick up that place, not
  // an older one.
  rig.console.setCaretShown(true);
  EXPECT_TRUE(rig.window.caretVisible());
  EXPECT_EQ(rig.window.caretColumn(), 4);
  EXPECT_EQ(rig.window.caretRow(), 6);
  rig.console.setCursor(9, 1);
  EXPECT_EQ(rig.window.caretColumn(), 9);
  EXPECT_EQ(rig.window.caretRow(), 1);
  rig.console.setCaretShown(false);
  EXPECT_FALSE(rig.window.caretVisible());
  EXPECT_FALSE(rig.console.caretShown());
}

}  // namespace

namespace platform {
// What GoogleTest prints of an event kind, and so CTest lists.
void PrintTo(EventKind kind, std::ostream* os) {
  *os << (kind == EventKind::Repaint ? "Repaint" : kind == EventKind::Resize ? "Resize" : "other");
}
}  // namespace platform
}  // namespace quorle
