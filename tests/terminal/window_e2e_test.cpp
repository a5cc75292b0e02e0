// The terminal window in a real terminal: a console drawn through it by a
// small program (window_demo) running inside tmux.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/terminal/tmux_session.h"

#ifndef QUORLE_WINDOW_DEMO
// Without a path from the build the demo goes by its bare name, which the shell looks up in PATH.
#define QUORLE_WINDOW_DEMO "window_demo"
#endif

namespace quorle::test {
namespace {

namespace fs = std::filesystem;

class WindowInTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    folder_.emplace("/tmp/quorle-window-");
    dir_ = folder_->path();
    log_ = dir_ + "/log";
  }
  void TearDown() override {
    session.reset();
    folder_.reset();
  }

  // Builds the shell command, the demo's path and then the log's. The mode is added unquoted, so
  // it must be a plain word such as "wait"; an empty one adds no argument.
  std::string demo(const std::string& mode = "") {
    return shellQuoted(QUORLE_WINDOW_DEMO) + " " + shellQuoted(log_) + (mode.empty() ? "" : " " + mode);
  }

  // Starts the demo (or another command) and waits for its screen.
  void start(const std::string& command, TmuxSession::Options options = {}) {
    // Replaces any directory the caller set, so relative file names in a command land beside the
    // log.
    options.directory = dir_;
    session = std::make_unique<TmuxSession>(command, options);
    // The demo logs "ready" after its drawing calls, but the picture still has to travel through
    // tmux, hence the second wait.
    ASSERT_TRUE(waitForLog("ready")) << logText();
    ASSERT_TRUE(session->waitForText("-presents-")) << screenText();
  }

  // Reads the whole file afresh on each call. Before the demo has created it the result is an
  // empty string, so a poll simply goes on.
  std::string logText() {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The newline is part of the search, so neither a half-written line nor a longer one matches:
  // "line xy" is not found in "line xyz".
  bool waitForLog(const std::string& line) {
    return session->waitUntil([&] { return logText().find(line + "\n") != std::string::npos; });
  }
  std::string screenText() {
    std::string out;
    for (const std::string& r : session->screen()) out += r + "\n";
    return out;
  }

  std::optional<TempDir> folder_;
  std::string dir_, log_;
  std::unique_ptr<TmuxSession> session;
};

// The demo's locate(32, 11) and the row and column here count alike from 0, so its numbers are
// compared as they are. The title is polled for on its own, as start waits only for the text.
TEST_F(WindowInTmux, TheConsoleAtItsPositionsWithTheTitle) {
  start(demo());
  EXPECT_EQ(columnOf(session->row(11), "ＢＥＸＬproject"), 32) << screenText();
  EXPECT_EQ(columnOf(session->row(12), "-presents-"), 34);
  EXPECT_TRUE(session->waitUntil([&] { return session->title() == "window_demo"; }))
      << session->title();
}

// Each byte of the string keeps one cell, which puts the closing bar at column 12; a placeholder
// that vanished or took two cells would shift it.
TEST_F(WindowInTmux, ControlBytesAndNonCharactersArePlaceholders) {
  start(demo());
  // ESC [31m BEL, then a lead byte before a blank: each a '?' of its own.
  EXPECT_EQ(session->row(6), "ctl:?[31m?? |");
}

class AmbiguousWidth : public WindowInTmux, public testing::WithParamInterface<bool> {};

// Each of the three rows holds ten double-byte characters and a bar, so characters must start at
// columns 0, 2, 4 up to 18 and the bar at 20, however wide the terminal draws ① or α.
TEST_P(AmbiguousWidth, DoubleByteCharactersKeepTwoCellsEach) {
  TmuxSession::Options options;
  options.wideAmbiguous = GetParam();
  start(demo(), options);
  for (int row : {3, 4, 5}) {
    std::vector<int> starts;
    // The row is measured with the terminal's own width rule. Blanks are skipped because a
    // character drawn in one column is followed by a blank that fills its second cell.
    for (auto& [column, character] : columnsOf(session->row(row), GetParam())) {
      if (character != " ") starts.push_back(column);
    }
    std::vector<int> expected;
    for (int i = 0; i <= 10; ++i) expected.push_back(2 * i);
    EXPECT_EQ(starts, expected) << "row " << row << ": " << session->row(row);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, AmbiguousWidth, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("TwoColumns") : std::string("OneColumn");
                         });

TEST_F(WindowInTmux, TypedJapaneseArrivesAsCp932) {
  start(demo());
  session->type("abcあい①ﾝ");
  session->key("Enter");
  // The demo turns the line from CP932 back into UTF-8 for the log, so a match shows that the
  // round trip lost nothing.
  ASSERT_TRUE(waitForLog("line abcあい①ﾝ")) << logText();
  // A character CP932 lacks is refused: nothing queued.
  session->type("xé😀y");
  session->key("Enter");
  ASSERT_TRUE(waitForLog("line xy")) << logText();
  EXPECT_EQ(session->row(20), "abcあい① ﾝ") << "① keeps its two cells: " << screenText();
}

TEST_F(WindowInTmux, ASmallTerminalShowsThePartAroundTheCaret) {
  start(demo());
  session->resize(40, 12);
  // The caret is at row 20: rows 9..20 show, columns 0..39.
  ASSERT_TRUE(session->waitUntil([&] { return columnOf(session->row(2), "ＢＥＸＬ") == 32; }))
      << screenText();
  // The four wide letters fill columns 32 to 39, so "project", from column 40, falls just past the
  // right edge.
  EXPECT_EQ(session->row(2).find("project"), std::string::npos);
  session->type("xyz");
  // Row 20 of the console is the last of the twelve visible rows: 20 - 9 = 11.
  ASSERT_TRUE(session->waitUntil([&] { return session->row(11) == "xyz"; })) << screenText();
  session->resize(80, 24);
  ASSERT_TRUE(session->waitUntil([&] { return session->row(20) == "xyz"; })) << screenText();
  EXPECT_EQ(columnOf(session->row(11), "ＢＥＸＬproject"), 32);
  EXPECT_EQ(columnOf(session->row(12), "-presents-"), 34);
  session->key("Enter");
  EXPECT_TRUE(waitForLog("line xyz"));
}

TEST_F(WindowInTmux, HangupClosesTheWindowInsideTheWait) {
  start(demo());
  pid_t demoPid = session->pid();
  // kill treats 0 and negative numbers as groups of processes, so the pid is checked before it is
  // used.
  ASSERT_GT(demoPid, 1);
  ASSERT_EQ(::kill(demoPid, SIGHUP), 0);
  ASSERT_TRUE(session->waitForExit());
  EXPECT_EQ(session->exitStatus(), 0);
  // The demo writes this line after run returns, so the hangup ended the wait by the ordinary way
  // out: status 0, end kind 1.
  EXPECT_NE(logText().find("end 0 1\n"), std::string::npos) << logText();  // WindowClosed
}

TEST_F(WindowInTmux, TerminateClosesTheWindowAndGivesTheTerminalBack) {
  TmuxSession::Options options;
  // Records the terminal's modes once the demo is gone; the test reads them from dir_, the
  // session's directory.
  options.after = "stty -a > stty.txt";
  start(demo(), options);
  int demoPid = session->pid();
  ASSERT_GT(demoPid, 1);
  ASSERT_EQ(::kill(demoPid, SIGTERM), 0);
  ASSERT_TRUE(session->waitForExit());
  EXPECT_NE(logText().find("end 0 1\n"), std::string::npos) << logText();
  std::ifstream in(dir_ + "/stty.txt");
  std::stringstream modes;
  modes << in.rdbuf();
  // stty writes a mode that is off with a minus, as in "-icanon", so the leading blank matters.
  // The blank after "echo" tells it from "echoe" and "echok".
  EXPECT_NE(modes.str().find(" icanon"), std::string::npos) << modes.str();
  EXPECT_NE(modes.str().find(" echo "), std::string::npos) << modes.str();
  EXPECT_NE(modes.str().find(" ixon"), std::string::npos) << modes.str();
  EXPECT_NE(modes.str().find("intr = ^C"), std::string::npos) << modes.str();
  // The alternate screen is left: the console's picture is gone.
  EXPECT_EQ(screenText().find("-presents-"), std::string::npos) << screenText();
}

TEST_F(WindowInTmux, AFatalSignalStillGivesTheTerminalBack) {
  TmuxSession::Options options;
  options.after = "stty -a > stty.txt";
  start(demo(), options);
  int demoPid = session->pid();
  ASSERT_GT(demoPid, 1);
  ASSERT_EQ(::kill(demoPid, SIGSEGV), 0);
  ASSERT_TRUE(session->waitForExit());
  // A shell reports a process killed by a signal as 128 plus its number, 139 here. A handler that
  // restored the terminal and then exited normally would give another status.
  EXPECT_EQ(session->exitStatus(), 128 + SIGSEGV)
      << "the signal went on after the terminal was restored";
  std::ifstream in(dir_ + "/stty.txt");
  std::stringstream modes;
  modes << in.rdbuf();
  EXPECT_NE(modes.str().find(" icanon"), std::string::npos) << modes.str();
  EXPECT_NE(modes.str().find(" echo "), std::string::npos) << modes.str();
}

TEST_F(WindowInTmux, CtrlCIsTheBreakKeyNotASignal) {
  start(demo());
  session->key("C-c");
  ASSERT_TRUE(session->waitForText("中断しました QUORLE[0行]")) << screenText();
  ASSERT_TRUE(session->waitForText("任意のキーを押してください"));
  // An interrupt signal would have ended the demo by now; instead it shows the break message and
  // waits for a key.
  EXPECT_FALSE(session->exited());
  session->type("a");
  ASSERT_TRUE(session->waitForExit());
  EXPECT_EQ(session->exitStatus(), 130);
  EXPECT_NE(logText().find("end 130 3\n"), std::string::npos) << logText();  // Break
}

TEST_F(WindowInTmux, CtrlZSuspendsAndTheScreenComesBack) {
  TmuxSession::Options options;
  options.directory = dir_;
  // Stopping and "fg" need an interactive shell with job control, so the demo is typed into bash
  // instead of being started by start. The fixed prompt and the skipped startup files make "$ fg"
  // predictable.
  session = std::make_unique<TmuxSession>("env PS1='$ ' bash --norc --noprofile -i", options);
  ASSERT_TRUE(session->waitForText("$")) << screenText();
  session->type(demo());
  session->key("Enter");
  ASSERT_TRUE(session->waitForText("-presents-")) << screenText();
  session->type("ab");
  session->key("C-z");
  ASSERT_TRUE(session->waitForText("Stopped")) << screenText();
  EXPECT_EQ(screenText().find("-presents-"), std::string::npos) << "the shell's screen is back";
  // The shell has its terminal as it was: typed text echoes.
  session->type("fg");
  ASSERT_TRUE(session->waitUntil([&] { return screenText().find("$ fg") != std::string::npos; }))
      << screenText();
  session->key("Enter");
  ASSERT_TRUE(session->waitForText("-presents-")) << screenText();
  EXPECT_EQ(columnOf(session->row(11), "ＢＥＸＬproject"), 32) << screenText();
  EXPECT_EQ(session->row(20), "ab") << "the line being typed is repainted";
  session->type("c");
  session->key("Enter");
  // "ab" was typed before the stop and "c" after it; one line "abc" shows that the input survived.
  ASSERT_TRUE(waitForLog("line abc")) << logText();
}

// F10 and Alt+Space both open the menu. The first pass chooses the text by its letter, the second
// the picture with Down and Enter.
TEST_F(WindowInTmux, TheCopyMenuPutsTextAndPictureOnTheClipboard) {
  start(demo());
  session->key("F10");
  ASSERT_TRUE(session->waitForText("コピー(Y)")) << screenText();
  EXPECT_TRUE(session->waitForText("テキスト/グラフィック(M)"));
  session->type("t");
  ASSERT_TRUE(session->waitUntil([&] { return screenText().find("コピー") == std::string::npos; }));
  ASSERT_TRUE(session->waitUntil(
      [&] { return session->clipboard().find("ＢＥＸＬproject\r\n") != std::string::npos; }))
      << session->clipboard();
  std::string text = session->clipboard();
  // On the screen a blank may follow each circled digit to fill its second cell; the copied text
  // has none.
  EXPECT_NE(text.find("①ア②イ③ウ④エ⑤オ|\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1B'), std::string::npos) << "no control byte in the copy";

  session->key("M-Space");
  ASSERT_TRUE(session->waitForText("コピー(Y)")) << screenText();
  session->key("Down");
  session->key("Enter");
  // rfind from position 0 matches only at the very start, so this waits until the picture has
  // replaced the text.
  ASSERT_TRUE(session->waitUntil([&] { return session->clipboard().rfind("<?xml", 0) == 0; }))
      << session->clipboard().substr(0, 200);
  EXPECT_NE(session->clipboard().find(">project</text>"), std::string::npos);
  // The menu took its keys: the console got none of them.
  session->type("z");
  session->key("Enter");
  ASSERT_TRUE(waitForLog("line z")) << logText();
}

TEST_F(WindowInTmux, ADoubleClickEndsTheKeyWait) {
  start(demo("wait"));
  ASSERT_TRUE(session->waitForText("任意のキーを押してください"));
  // A mouse report in SGR form: button 0 at column 5, row 5, with M for the press and m for the
  // release. Sent twice in a row it makes the double click.
  const std::string click = "\x1B[<0;5;5M\x1B[<0;5;5m";
  session->bytes(click);
  session->bytes(click);
  ASSERT_TRUE(waitForLog("key")) << logText();
  ASSERT_TRUE(session->waitForExit());
  EXPECT_EQ(session->exitStatus(), 0);
}

// The same two clicks during line input neither end the line nor leave characters in it: the log
// shows "q" alone.
TEST_F(WindowInTmux, ClicksOutsideTheKeyWaitAreNothing) {
  start(demo());
  const std::string click = "\x1B[<0;5;5M\x1B[<0;5;5m";
  session->bytes(click + click);
  session->type("q");
  session->key("Enter");
  ASSERT_TRUE(waitForLog("line q")) << logText();
}

TEST_F(WindowInTmux, F1ShowsTheHelpTopicOverTheScreen) {
  start(demo("help"));
  ASSERT_TRUE(session->waitForText("任意のキーを押してください"));
  session->key("F1");
  // The 9 is the error number the demo hands to waitForAnyKey, which comes back in the topic's
  // heading.
  ASSERT_TRUE(session->waitForText("ヘルプ 9")) << screenText();
  EXPECT_TRUE(session->waitForText("添字が範囲を超えています。"));
  EXPECT_TRUE(session->waitForText("配列の大きさを確かめてください。"));
  session->type("a");
  // One key closes the help and also ends the wait, since the demo logs "key" only after
  // waitForAnyKey returns.
  ASSERT_TRUE(waitForLog("key")) << logText();
  // Closed: the console's screen is back under it.
  ASSERT_TRUE(session->waitUntil([&] { return screenText().find("ヘルプ") == std::string::npos; }))
      << screenText();
  EXPECT_EQ(columnOf(session->row(11), "ＢＥＸＬproject"), 32) << screenText();
  EXPECT_EQ(session->row(4), "あいうえおかきくけこ|");
  session->type("quit");
  session->key("Enter");
  ASSERT_TRUE(waitForLog("line quit")) << logText();
}

TEST_F(WindowInTmux, CtrlCStillBreaksWithTheCopyMenuOpen) {
  start(demo());
  session->key("F10");
  ASSERT_TRUE(session->waitForText("コピー(Y)")) << screenText();
  session->key("C-c");
  ASSERT_TRUE(session->waitForText("中断しました QUORLE[0行]")) << screenText();
  // The break takes the menu off the screen too.
  EXPECT_EQ(screenText().find("コピー"), std::string::npos);
}

// The demo asks for colour 0 on 15. Without colours that has to come out as reverse video, ESC[7m,
// and no ESC[38; colour sequence may be sent.
TEST_F(WindowInTmux, AMonochromeTerminalShowsBlackOnWhiteReversed) {
  TmuxSession::Options options;
  options.term = "xterm-mono";
  start(demo(), options);
  std::string attributes = session->screenWithAttributes();
  EXPECT_NE(attributes.find("\x1B[7m"), std::string::npos);
  EXPECT_EQ(attributes.find("\x1B[38;"), std::string::npos) << "no colours sent";
  EXPECT_EQ(columnOf(session->row(11), "ＢＥＸＬproject"), 32);
}

}  // namespace
}  // namespace quorle::test
