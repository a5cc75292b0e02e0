// The run around the dialogue's steps: the statement boundary, the failure
// and break reports on the console, the report without a console, the end
// with every file closed, and the exit status.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "runtime/failure.h"
#include "tests/support/test_support.h"

namespace quorle {
namespace {

// Stands in for the console as event pump. Returning false from pumpPendingEvents is how a pump
// tells the run state that the window has closed.
struct CountingPump : EventPump {
  std::vector<int> callsAt;  // the boundary numbers that pumped
  // The test uses this as its loop counter, so each recorded call carries the number of the
  // boundary that made it.
  int boundary = 0;
  bool quit = false;
  bool pumpPendingEvents() override {
    callsAt.push_back(boundary);
    return !quit;
  }
};

// A new run state checks at once, then after ten boundaries without a check: 1, 1 + 11 = 12, 23,
// 34. The loop stops at 34 to take in the fourth check exactly.
TEST(StatementBoundary, PumpsAtTheFirstAndThenEveryEleventh) {
  RunState run;
  CountingPump pump;
  run.setEventPump(&pump);
  for (pump.boundary = 1; pump.boundary <= 34; ++pump.boundary) run.statementBoundary();
  EXPECT_EQ(pump.callsAt, (std::vector<int>{1, 12, 23, 34}));
}

TEST(StatementBoundary, AClosedWindowEndsTheProgramAtTheCheck) {
  RunState run;
  CountingPump pump;
  run.setEventPump(&pump);
  pump.quit = true;
  try {
    run.statementBoundary();
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_FALSE(end.status.has_value());
  }
}

// Pumping only marks the break as pending. After the first check the next ten boundaries pass
// without looking, and the eleventh throws. By then the pending flag is cleared and the countdown
// restarted, so the same break cannot stop the run twice.
TEST(StatementBoundary, APendingBreakIsTakenOnlyAtTheCheck) {
  ConsoleRig rig;
  rig.run.statementBoundary();  // the first check; the countdown restarts
  rig.window.key(keys::Break);
  rig.console.pumpPendingEvents();  // as a wait would: the key arrives
  ASSERT_TRUE(rig.run.breakPending());
  for (int i = 0; i < 10; ++i) rig.run.statementBoundary();
  EXPECT_TRUE(rig.run.breakPending());
  EXPECT_THROW(rig.run.statementBoundary(), BreakStop);
  EXPECT_FALSE(rig.run.breakPending());
  EXPECT_EQ(rig.run.countdown(), RunState::kCountdownStart);
}

// The check pumps first and looks for a break afterwards, so a Break read in this very pump stops
// the run now and not eleven boundaries later. The 'y' before it does not hide it.
TEST(StatementBoundary, CtrlCHandledByTheCheckStopsAtThatCheck) {
  ConsoleRig rig;
  rig.window.keys("y").key(keys::Break);
  EXPECT_THROW(rig.run.statementBoundary(), BreakStop);
}

struct FakeFiles : FileCloser {
  int closes = 0;
  bool fail = false;
  void closeAllFiles() override {
    // Counted before the failure is raised, so closes tells how often closing was tried, not how
    // often it succeeded.
    ++closes;
    if (fail) raiseError(53);
  }
};

// Gives the same text for whatever it is asked; with text unset it acts as a library that has no
// message. Each lookup adds one entry to both asked and details, so equal indexes belong to the
// same call.
struct FakeMessages : MessageSource {
  std::optional<std::string> text;
  std::vector<std::pair<int, std::size_t>> asked;
  std::vector<std::pair<FailureCause, std::string>> details;
  std::optional<std::string> lookupErrorMessage(int number, FailureCause cause,
                                                std::string_view subject,
                                                std::size_t size) override {
    asked.emplace_back(number, size);
    // Copied into a string because the view need not outlive the call.
    details.emplace_back(cause, std::string(subject));
    return text;
  }
};

// Keeps copies of what would be shown when no console can take the report, so tests can compare it
// after the run has ended.
struct FakeFallback : FallbackReporter {
  struct Call {
    std::string caption, line;
    std::optional<std::string> message;
  };
  std::vector<Call> calls;
  void reportWithoutConsole(std::string_view caption, std::string_view line,
                            const std::optional<std::string>& message) override {
    calls.push_back({std::string(caption), std::string(line), message});
  }
};

// A rig with every hook of the run state filled by a fake.
struct RunRig : ConsoleRig {
  FakeFiles files;
  FakeMessages messages;
  FakeFallback fallback;
  // messages.text stays unset here, so reports have no message line unless a test gives one.
  RunRig() {
    run.setFileCloser(&files);
    run.setMessages(&messages);
    run.setFallback(&fallback);
  }
};

// The arguments are the error number, then the line, though the text shows them the other way
// round: (9, 47) gives [47行] and エラー[9]. The break line already contains the key prompt; the
// failure line does not, and the report adds it.
TEST(ReportTexts, AreExact) {
  EXPECT_EQ(RunState::reportLine(9, 47), "\r\n" + sj("QUORLE [47行]:エラー[9]"));
  EXPECT_EQ(RunState::reportLine(-5, 65535), "\r\n" + sj("QUORLE [65535行]:エラー[-5]"));
  EXPECT_EQ(RunState::breakLine(76),
            sj("\r\n中断しました QUORLE[76行] \r\n任意のキーを押してください"));
}

// The report begins with a line break, so from a fresh screen row 0 stays blank, the error is on
// row 1, the prompt on row 2 and the cursor ends on row 3. The message lookup is made even though
// it yields no text, with size 126 on the console path; the fallback path asks with 128.
TEST(FailureReport, ShowsTheLineWaitsForAKeyAndEnds) {
  RunRig rig;
  rig.window.wait(100).key('x');
  int status = rig.run.run([&] {
    rig.run.setCurrentLine(47);
    raiseError(9);
  });
  EXPECT_EQ(status, RunState::kExitFailure);
  EXPECT_EQ(rig.run.endKind(), EndKind::Failure);
  EXPECT_EQ(rig.run.errorNumber(), 9);
  EXPECT_EQ(rig.run.errorLine(), 47);
  EXPECT_TRUE(rig.run.reporting());
  EXPECT_EQ(screenRow(rig.console, 0), "") << screenDump(rig.console);
  EXPECT_EQ(screenRow(rig.console, 1), "QUORLE [47行]:エラー[9]");
  EXPECT_EQ(screenRow(rig.console, 2), "任意のキーを押してください");
  EXPECT_EQ(windowRow(rig.window, 1), "QUORLE [47行]:エラー[9]");
  // The key wait ended with a line break.
  EXPECT_EQ(rig.console.cursorColumn(), 0);
  EXPECT_EQ(rig.console.cursorRow(), 3);
  EXPECT_EQ(rig.window.pending(), 0u);
  EXPECT_EQ(rig.files.closes, 1);
  EXPECT_EQ(rig.messages.asked, (std::vector<std::pair<int, std::size_t>>{{9, 126}}));
}

// The cursor stands after "abc" on row 12, so the leading line break starts the report at column 0
// of row 13 and leaves row 12 whole. The cell check shows black ink on white, the colours set
// before the failure.
TEST(FailureReport, StartsAtTheCursorInTheCurrentColours) {
  RunRig rig;
  rig.console.setColor(0, 15);
  rig.console.clearScreen();
  rig.console.locate(34, 12);
  rig.console.writeConsole("abc");
  rig.window.key(' ');
  rig.run.run([&] {
    rig.run.setCurrentLine(5);
    raiseError(63);
  });
  EXPECT_EQ(screenRow(rig.console, 12), std::string(34, ' ') + "abc");
  EXPECT_EQ(screenRow(rig.console, 13), "QUORLE [5行]:エラー[63]");
  EXPECT_EQ(rig.window.screen()[13][0], (platform::Cell{'Q', {0, 0, 0}, {255, 255, 255}}));
}

// The message takes row 2, between the error line and the prompt, which moves down to row 3.
TEST(FailureReport, MessageLineWhenTheLibraryHasAText) {
  RunRig rig;
  rig.messages.text = sj("添字が範囲外です。");
  rig.window.key('x');
  rig.run.run([&] {
    rig.run.setCurrentLine(47);
    raiseError(9);
  });
  EXPECT_EQ(screenRow(rig.console, 1), "QUORLE [47行]:エラー[9]") << screenDump(rig.console);
  EXPECT_EQ(screenRow(rig.console, 2), "添字が範囲外です。");
  EXPECT_EQ(screenRow(rig.console, 3), "任意のキーを押してください");
}

// The subject and cause given to raiseError must reach the lookup unchanged, since the message
// text can depend on them and not only on the number 75.
TEST(FailureReport, TheMessageIsAskedForTheFailuresCauseAndSubject) {
  RunRig rig;
  rig.messages.text = sj("「quiz.S1」はシンボリックリンクです。");
  rig.window.key('x');
  rig.run.run([&] {
    rig.run.setCurrentLine(28);
    raiseError(75, "quiz.S1", FailureCause::SymbolicLink);
  });
  EXPECT_EQ(rig.messages.details,
            (std::vector<std::pair<FailureCause, std::string>>{
                {FailureCause::SymbolicLink, "quiz.S1"}}));
  EXPECT_EQ(screenRow(rig.console, 1), "QUORLE [28行]:エラー[75]") << screenDump(rig.console);
  EXPECT_EQ(screenRow(rig.console, 2), "「quiz.S1」はシンボリックリンクです。");
}

// Nothing sets a message source, file closer or fallback here, and the report must still work and
// return 1.
TEST(FailureReport, NoMessageLineWithoutAMessageSource) {
  ConsoleRig rig;
  rig.window.key('x');
  EXPECT_EQ(rig.run.run([&] {
    rig.run.setCurrentLine(47);
    raiseError(9);
  }),
            1);
  EXPECT_EQ(screenRow(rig.console, 1), "QUORLE [47行]:エラー[9]") << screenDump(rig.console);
  EXPECT_EQ(screenRow(rig.console, 2), "任意のキーを押してください");
}

// The close ends the key wait by an exception inside the report. The run has already failed, so it
// keeps the failure status and not the 0 of a closed window, still closes the files once, and does
// not repeat the report through the fallback.
TEST(FailureReport, ClosingTheWindowInTheKeyWaitGoesStraightToTheEnd) {
  RunRig rig;
  rig.window.wait(100).close();
  int status = rig.run.run([&] { raiseError(67); });
  EXPECT_EQ(status, RunState::kExitFailure);
  EXPECT_EQ(rig.files.closes, 1);
  EXPECT_EQ(screenRow(rig.console, 2), "任意のキーを押してください");
  // No line break after the prompt: the wait never finished.
  EXPECT_EQ(rig.console.cursorRow(), 2);
  EXPECT_TRUE(rig.fallback.calls.empty());
}

// A bare RunState has no console attached, so the caption, the error line with its leading line
// break, and the message go to the fallback in one call.
TEST(FailureReport, WithoutAConsoleGoesToTheFallback) {
  RunState run;
  FakeFiles files;
  FakeMessages messages;
  FakeFallback fallback;
  messages.text = sj("ファイルが見つかりません。");
  run.setFileCloser(&files);
  run.setMessages(&messages);
  run.setFallback(&fallback);
  run.setCaption("QUIZED.EXE");
  EXPECT_EQ(run.run([&] {
    run.setCurrentLine(30);
    raiseError(63);
  }),
            RunState::kExitFailure);
  ASSERT_EQ(fallback.calls.size(), 1u);
  EXPECT_EQ(fallback.calls[0].caption, "QUIZED.EXE");
  EXPECT_EQ(fallback.calls[0].line, "\r\n" + sj("QUORLE [30行]:エラー[63]"));
  EXPECT_EQ(fallback.calls[0].message, messages.text);
  EXPECT_EQ(messages.asked, (std::vector<std::pair<int, std::size_t>>{{63, 128}}));
  EXPECT_EQ(files.closes, 1);
}

// The print raises error 1000 because the window is gone. The report cannot use that console
// either, so it goes to the fallback, with the default caption as none was set.
TEST(FailureReport, AConsoleOperationAfterTheWindowIsGoneIsReportedWithoutIt) {
  RunRig rig;
  rig.window.close();
  int status = rig.run.run([&] {
    rig.run.setCurrentLine(12);
    rig.window.nextEvent(0);  // the window goes away under the dialogue
    rig.console.printText("x", PrintSeparator::EndOfLine);
  });
  EXPECT_EQ(status, RunState::kExitFailure);
  EXPECT_EQ(rig.run.errorNumber(), 1000);
  ASSERT_EQ(rig.fallback.calls.size(), 1u);
  EXPECT_EQ(rig.fallback.calls[0].caption, "QUORLE.EXE");
  EXPECT_EQ(rig.fallback.calls[0].line, "\r\n" + sj("QUORLE [12行]:エラー[1000]"));
  EXPECT_EQ(rig.fallback.calls[0].message, std::nullopt);
}

// The run turns std::bad_alloc into error 7 and reports it like a raised failure, with the current
// line.
TEST(FailureReport, RunningOutOfMemoryIsError7) {
  RunRig rig;
  rig.window.key('x');
  EXPECT_EQ(rig.run.run([&] {
    rig.run.setCurrentLine(20);
    throw std::bad_alloc();
  }),
            RunState::kExitFailure);
  EXPECT_EQ(screenRow(rig.console, 1), "QUORLE [20行]:エラー[7]") << screenDump(rig.console);
}

// Any eleven boundaries in a row include a check, so the loop must be stopped by the Break. The 27
// bytes compared are 25 for the text up to the bracket, one for the blank that overwrites a '#',
// and one for the next '#', which is left alone.
TEST(BreakReport, ShowsTheBreakLineAndEndsWith130) {
  RunRig rig;
  // Something on row 1 to show the blank the break line ends with.
  rig.console.writeConsole("\r\n" + std::string(40, '#'));
  rig.console.locate(0, 0);
  rig.window.keys("ab").key(keys::Break).wait(50).key('z');
  int status = rig.run.run([&] {
    rig.run.setCurrentLine(76);
    for (int i = 0; i < 11; ++i) rig.run.statementBoundary();
    FAIL() << "the check did not stop";
  });
  EXPECT_EQ(status, RunState::kExitBreak);
  EXPECT_EQ(rig.run.endKind(), EndKind::Break);
  EXPECT_EQ(u8(rig.console.rowBytes(1).substr(0, 27)), "中断しました QUORLE[76行] #")
      << screenDump(rig.console);
  EXPECT_EQ(screenRow(rig.console, 2), "任意のキーを押してください");
  EXPECT_EQ(rig.console.cursorRow(), 3);
  // The Break code that made the break was emptied away: 'z' ended the wait.
  EXPECT_EQ(rig.window.pending(), 0u);
  EXPECT_EQ(rig.files.closes, 1);
  EXPECT_TRUE(rig.messages.asked.empty());
  EXPECT_FALSE(rig.run.breakPending());
}

// The first Break arrives while the pause is still running and stops it there, with no statement
// boundary needed. The line reported is the one set before the pause.
TEST(BreakReport, FromAPauseNamesThePausesLine) {
  RunRig rig;
  rig.window.wait(300).key(keys::Break).wait(10).key(keys::Break);
  int status = rig.run.run([&] {
    rig.run.setCurrentLine(8);
    rig.console.pause(200);
  });
  EXPECT_EQ(status, RunState::kExitBreak);
  EXPECT_EQ(screenRow(rig.console, 1), "中断しました QUORLE[8行]") << screenDump(rig.console);
  EXPECT_EQ(rig.window.pending(), 0u);  // a second Ctrl+C ends the wait like any key
}

// The fallback gets the whole break line, key prompt included, and no message, since a break has
// no error number to look up.
TEST(BreakReport, WithoutAConsoleGoesToTheFallback) {
  RunState run;
  FakeFallback fallback;
  run.setFallback(&fallback);
  EXPECT_EQ(run.run([&] {
    run.setCurrentLine(90);
    breakStop();
  }),
            RunState::kExitBreak);
  ASSERT_EQ(fallback.calls.size(), 1u);
  EXPECT_EQ(fallback.calls[0].line, RunState::breakLine(90));
  EXPECT_EQ(fallback.calls[0].message, std::nullopt);
}

struct EndCase {
  const char* name;
  // Takes the rig so that a case can act on the window or the run; it is called inside run, where
  // its exceptions are turned into an end.
  std::function<void(RunRig&)> body;
  int status;
  EndKind kind;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class Ends : public ::testing::TestWithParam<EndCase> {};

// However the run ends, the files are closed exactly once and reporting stays set afterwards, even
// in the cases that show no report.
TEST_P(Ends, CloseTheFilesAndGiveTheStatus) {
  RunRig rig;
  // Cases that report read this key in their wait. In the closed-window case it comes before the
  // close, and one check pumps through both.
  rig.window.key('k');  // for the key wait of the reports
  const EndCase& c = GetParam();
  EXPECT_EQ(rig.run.run([&] { c.body(rig); }), c.status);
  EXPECT_EQ(rig.run.endKind(), c.kind);
  EXPECT_EQ(rig.files.closes, 1);
  EXPECT_TRUE(rig.run.reporting());
}

// Only a failure and a break give a status other than 0; closing the window counts as a normal end
// but keeps its own EndKind.
INSTANTIATE_TEST_SUITE_P(
    RunState, Ends,
    ::testing::Values(
        EndCase{"LastStepDone", [](RunRig&) {}, 0, EndKind::Dialogue},
        EndCase{"DialoguesEnd", [](RunRig&) { endProgram(0); }, 0, EndKind::Dialogue},
        EndCase{"WindowClosedAtACheck",
                [](RunRig& r) {
                  r.window.close();
                  r.run.statementBoundary();
                },
                0, EndKind::WindowClosed},
        EndCase{"Failure", [](RunRig&) { raiseError(5); }, 1, EndKind::Failure},
        EndCase{"Break", [](RunRig&) { breakStop(); }, 130, EndKind::Break}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

// closeAllFiles raises error 53 after a normal end. It must not change the status, draw on the
// screen or become the recorded error, which stays 0.
TEST(End, AFailureWhileTheFilesCloseIsNotReported) {
  RunRig rig;
  rig.files.fail = true;
  rig.console.writeConsole("before");
  // auto makes a copy, so this is the picture before the run and not a view of the live screen.
  const auto screen = rig.window.screen();
  EXPECT_EQ(rig.run.run([&] { endProgram(0); }), 0);
  EXPECT_EQ(rig.files.closes, 1);
  EXPECT_TRUE(rig.window.screen() == screen) << screenDump(rig.window);
  EXPECT_TRUE(rig.fallback.calls.empty());
  EXPECT_EQ(rig.run.errorNumber(), 0);
}

// Error 53 from the closing must not replace 67, nor add a second report to the screen. The
// expected text has no leading empty line although the report starts on row 1, as screenText
// leaves out the blank row above it.
TEST(End, AFailureWhileTheFilesCloseAfterAReportKeepsTheFirstError) {
  RunRig rig;
  rig.files.fail = true;
  rig.window.key('k');
  EXPECT_EQ(rig.run.run([&] {
    rig.run.setCurrentLine(3);
    raiseError(67);
  }),
            1);
  EXPECT_EQ(rig.run.errorNumber(), 67);
  EXPECT_EQ(rig.console.screenText(),
            sj("QUORLE [3行]:エラー[67]\r\n任意のキーを押してください\r\n"));
}

// An exception the run does not know is passed on to the caller rather than reported, but the
// files are closed first.
TEST(End, FilesAreClosedWhenSomethingUnexpectedEscapes) {
  RunRig rig;
  EXPECT_THROW(rig.run.run([] { throw std::runtime_error("fault"); }), std::runtime_error);
  EXPECT_EQ(rig.files.closes, 1);
}

}  // namespace
}  // namespace quorle
