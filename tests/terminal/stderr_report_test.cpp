/*
 * Checks the text an error report leaves on standard error: the CP932 line and the optional
 * message are split into lines, the empty one before a leading CR LF is dropped, and the caption
 * goes before each. The last test sends a report through a pipe.
 */
#include "platform/stderr_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "runtime/encoding.h"

namespace quorle::platform {
namespace {

const std::string kCaption = "QUORLE.EXE";

TEST(StderrReport, EachLineAfterTheCaptionInTheLocalesSet) {
  std::string line = utf8ToCp932("\r\nQUORLE [47行]:エラー[9]");
  std::optional<std::string> message = utf8ToCp932("添字が範囲外です");
  EXPECT_EQ(stderrReportText("UTF-8", kCaption, line, message),
            "QUORLE.EXE: QUORLE [47行]:エラー[9]\nQUORLE.EXE: 添字が範囲外です\n");
  EXPECT_EQ(stderrReportText("EUC-JP", kCaption, line, std::nullopt),
            "QUORLE.EXE: QUORLE [47\xB9\xD4]:\xA5\xA8\xA5\xE9\xA1\xBC[9]\n");
}

TEST(StderrReport, ABreakLineKeepsItsLines) {
  std::string line = utf8ToCp932("\r\n中断しました QUORLE[76行] \r\n任意のキーを押してください");
  EXPECT_EQ(stderrReportText("UTF-8", kCaption, line, std::nullopt),
            "QUORLE.EXE: 中断しました QUORLE[76行] \nQUORLE.EXE: 任意のキーを押してください\n");
}

TEST(StderrReport, ControlsAndWhatTheSetLacksBecomeQuestionMarks) {
  std::string caption = "Q\x1B[2JUORLE.EXE";
  std::string text = stderrReportText("ANSI_X3.4-1968", caption, utf8ToCp932("\r\n行\x07"),
                                      std::nullopt);
  // 行 gives two marks, as many as its CP932 bytes, and the bell one. With its ESC replaced, the
  // caption's "[2J" is plain text.
  EXPECT_EQ(text, "Q?[2JUORLE.EXE: ???\n");
}

TEST(StderrReport, WritesToItsDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  StderrReporter reporter(fds[1]);
  reporter.reportWithoutConsole(kCaption, "\r\nQUORLE [1]", std::nullopt);
  // With the write end closed, read() returns 0 if nothing was written, where it would otherwise
  // wait for ever.
  close(fds[1]);
  char buffer[256];
  ssize_t n = read(fds[0], buffer, sizeof buffer);
  close(fds[0]);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), "QUORLE.EXE: QUORLE [1]\n");
}

}  // namespace
}  // namespace quorle::platform
