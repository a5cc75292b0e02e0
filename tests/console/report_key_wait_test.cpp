// The key wait of the reports: what ends it, the F1 help of a failure, the
// window's state during and after it, and the closing of the window.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/key_codes.h"
#include "runtime/failure.h"
#include "tests/support/test_support.h"

namespace quorle {
namespace {

using platform::EventKind;

// A help source that also notes the window's state at the moment F1 is
// handled, which is inside the wait.
struct FakeHelp : HelpSource {
  // Null until the KeyWaitRig constructor sets it. helpTopic uses it without a check, so a
  // FakeHelp used on its own needs a window before the first F1.
  platform::ScriptedWindow* window = nullptr;
  std::vector<int> asked;
  bool mouseDuringWait = false, caretDuringWait = false;
  // Samples the window on each call, before the 404 test, so the two flags are set even when there
  // is no topic. 404 is the one number without a topic; others get a title holding the number and
  // a fixed body text.
  std::optional<std::pair<std::string, std::string>> helpTopic(int errorNumber) override {
    asked.push_back(errorNumber);
    mouseDuringWait = window->mouseReporting();
    caretDuringWait = window->caretVisible();
    if (errorNumber == 404) return std::nullopt;
    return std::pair{sj("エラー ") + std::to_string(errorNumber), sj("添字が範囲外です。")};
  }
};

struct KeyWaitRig : ConsoleRig {
  FakeHelp help;
  KeyWaitRig() {
    help.window = &window;
    console.setHelpSource(&help);
  }
  // The leading line break puts the prompt on the row below the cursor, row 1 in a fresh rig.
  // Passing an error number is what makes F1 look up help; the break form passes nullopt instead.
  void waitFailureForm(int error = 9) { console.waitForAnyKey(sj("\r\n任意のキーを押してください"), error); }
};

// The wait takes 'q' at tick 1000 and leaves 'r' unread. The prompt stands on row 1, and the line
// break written after the key puts the cursor at column 0 of row 2.
TEST(KeyWait, AnyKeyEndsItAndItIsDiscarded) {
  KeyWaitRig rig;
  rig.window.wait(1000).key('q').key('r');
  rig.waitFailureForm();
  EXPECT_EQ(rig.window.tickMs(), 1000u);
  EXPECT_EQ(rig.window.pending(), 1u);  // 'r' is still in the script
  EXPECT_TRUE(rig.console.keys().empty());
  EXPECT_EQ(screenRow(rig.console, 1), "任意のキーを押してください") << screenDump(rig.console);
  EXPECT_EQ(rig.console.cursorColumn(), 0);
  EXPECT_EQ(rig.console.cursorRow(), 2);
}

// Both keys reach the console before the wait starts. Had either ended it, the clock would still
// be at 0 and 'n' would remain in the script.
TEST(KeyWait, KeysQueuedBeforeItDoNotEndIt) {
  KeyWaitRig rig;
  rig.console.handleEvent({EventKind::Key, 'y'});
  rig.console.handleEvent({EventKind::Key, keys::Break});
  rig.window.wait(10).key('n');
  rig.console.waitForAnyKey(RunState::breakLine(76), std::nullopt);
  EXPECT_EQ(rig.window.pending(), 0u);
  EXPECT_EQ(rig.window.tickMs(), 10u);
}

// A BreakStop thrown from the wait would fail this test: during a report Ctrl+C is only a key, and
// it is not left in the queue.
TEST(KeyWait, CtrlCEndsItLikeAnyKey) {
  KeyWaitRig rig;
  rig.window.key(keys::Break);
  rig.console.waitForAnyKey(RunState::breakLine(76), std::nullopt);
  EXPECT_TRUE(rig.console.keys().empty());
}

// The unread 'x' shows that the double click itself ended the wait.
TEST(KeyWait, ADoubleClickEndsIt) {
  KeyWaitRig rig;
  rig.window.wait(40).event({EventKind::DoubleClick}).key('x');
  rig.waitFailureForm();
  EXPECT_EQ(rig.window.pending(), 1u);
  EXPECT_FALSE(rig.window.mouseReporting());
}

// The copy is handled before 'x', so the last CR LF in the clipboard comes from copying the
// prompt's row and not from the line break that follows the wait.
TEST(KeyWait, OtherEventsAreHandledWhileItWaits) {
  KeyWaitRig rig;
  rig.console.writeConsole("kept");
  rig.window.event({EventKind::CopyText}).key('x');
  rig.waitFailureForm();
  EXPECT_EQ(u8(rig.window.clipboardText()), "kept\r\n任意のキーを押してください\r\n");
}

// clear wipes only the window while the console's buffer keeps "abc", so the row can return only
// by a repaint. The counts are reset after that clear so that it is not counted, and the F1 event
// is there to make FakeHelp sample the window in mid-wait.
TEST(KeyWait, RepaintsShowsTheCaretAndReportsTheMouseWhileItWaits) {
  KeyWaitRig rig;
  rig.console.writeConsole("abc");
  rig.window.clear({});  // a lost picture comes back at the start of the wait
  rig.window.resetCounts();
  rig.window.event({EventKind::HelpKey}).key('x');
  rig.waitFailureForm();
  EXPECT_GE(rig.window.clears(), 1);
  EXPECT_EQ(windowRow(rig.window, 0), "abc");
  EXPECT_TRUE(rig.help.mouseDuringWait);
  EXPECT_TRUE(rig.help.caretDuringWait);
  // Afterwards: caret as before (hidden), no mouse reporting.
  EXPECT_FALSE(rig.window.caretVisible());
  EXPECT_FALSE(rig.console.caretShown());
  EXPECT_FALSE(rig.window.mouseReporting());
}

TEST(KeyWait, KeepsACaretThatWasShown) {
  KeyWaitRig rig;
  rig.console.setCaretShown(true);
  rig.window.key('x');
  rig.waitFailureForm();
  EXPECT_TRUE(rig.console.caretShown());
  EXPECT_TRUE(rig.window.caretVisible());
}

// helpText still returns the last text after the help is closed, so helpShown is the check for
// closing.
TEST(KeyWait, F1ShowsTheErrorsHelpTopicAndAKeyClosesIt) {
  KeyWaitRig rig;
  rig.window.event({EventKind::HelpKey}).wait(500).key('x');
  rig.waitFailureForm(9);
  EXPECT_EQ(rig.help.asked, (std::vector<int>{9}));
  EXPECT_EQ(u8(rig.window.helpText()), "添字が範囲外です。");
  EXPECT_FALSE(rig.window.helpShown());  // closed when the wait ended
  // F1 is no key: the wait went on to the 'x'.
  EXPECT_EQ(rig.window.tickMs(), 500u);
}

TEST(KeyWait, F1WithoutATopicShowsNothingAndWaitsOn) {
  KeyWaitRig rig;
  rig.window.event({EventKind::HelpKey}).key('x');
  rig.waitFailureForm(404);
  EXPECT_EQ(rig.help.asked, (std::vector<int>{404}));
  EXPECT_EQ(rig.window.helpText(), "");
  EXPECT_EQ(rig.window.pending(), 0u);
}

// A help source is set here too; it is the nullopt error number that keeps F1 from asking it.
TEST(KeyWait, NoHelpInTheBreakForm) {
  KeyWaitRig rig;
  rig.window.event({EventKind::HelpKey}).key('x');
  rig.console.waitForAnyKey(RunState::breakLine(76), std::nullopt);
  EXPECT_TRUE(rig.help.asked.empty());
  EXPECT_EQ(rig.window.helpText(), "");
  EXPECT_EQ(rig.window.pending(), 0u);
}

TEST(KeyWait, HelpOfAFailureReportThroughTheRunState) {
  KeyWaitRig rig;
  rig.window.event({EventKind::HelpKey}).key('x');
  EXPECT_EQ(rig.run.run([&] { raiseError(1000); }), 1);
  EXPECT_EQ(rig.help.asked, (std::vector<int>{1000}));
}

// The close is read at tick 30, ahead of 'x'. ProgramEnd leaves the wait without a status, mouse
// reporting is switched off on this path as well, and the cursor stays on the prompt's row 1.
TEST(KeyWait, ClosingTheWindowEndsTheProgramAtOnce) {
  KeyWaitRig rig;
  rig.window.wait(30).close().key('x');
  try {
    rig.waitFailureForm();
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_FALSE(end.status.has_value());
  }
  EXPECT_FALSE(rig.window.mouseReporting());
  EXPECT_EQ(rig.console.cursorRow(), 1);  // no line break written
}

// close only adds to the script; nextEvent reads it, so the window is gone before the wait begins.
TEST(KeyWait, AWindowAlreadyGoneEndsTheProgram) {
  KeyWaitRig rig;
  rig.window.close();
  rig.window.nextEvent(0);
  EXPECT_THROW(rig.waitFailureForm(), ProgramEnd);
}

}  // namespace
}  // namespace quorle
