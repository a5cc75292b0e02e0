#include "runtime/run_state.h"

#include <cstdio>
#include <new>

#include "runtime/encoding.h"
#include "runtime/error_numbers.h"
#include "runtime/failure.h"

namespace quorle {
namespace {

// The report texts; %s is the program's name in the reports.
constexpr const char* kReportPattern = "\r\n%s [%u行]:エラー[%d]";
constexpr const char* kBreakPattern = "%s %s[%u行] %s";
constexpr const char* kBreakWords = "\r\n中断しました";
constexpr const char* kPressAnyKey = "\r\n任意のキーを押してください";

// The message library is asked with these buffer sizes (terminator
// included): the console's message line, and the window-less report.
constexpr std::size_t kConsoleMessageBuffer = 126;
constexpr std::size_t kFallbackMessageBuffer = 128;

const std::string& pressAnyKey() {
  static const std::string text = utf8ToCp932(kPressAnyKey);
  return text;
}

}  // namespace

std::string RunState::reportLine(int errorNumber, std::uint16_t line) {
  char text[128];
  std::snprintf(text, sizeof text, kReportPattern, std::string(kSourceName).c_str(),
                static_cast<unsigned>(line), errorNumber);
  return utf8ToCp932(text);
}

std::string RunState::breakLine(std::uint16_t line) {
  char text[160];
  std::snprintf(text, sizeof text, kBreakPattern, kBreakWords, std::string(kSourceName).c_str(),
                static_cast<unsigned>(line), kPressAnyKey);
  return utf8ToCp932(text);
}

void RunState::statementBoundary() {
  if (countdown_ > 0) {
    --countdown_;
    return;
  }
  countdown_ = kCountdownStart;
  if (pump_ != nullptr && !pump_->pumpPendingEvents()) endProgram();
  if (breakPending_) {
    breakPending_ = false;
    breakStop();
  }
}

void RunState::checkDuringLongWork() {
  if (pump_ != nullptr && !pump_->pumpPendingEvents()) endProgram();
  if (breakPending_) {
    breakPending_ = false;
    breakStop();
  }
}

int RunState::run(const std::function<void()>& body) {
  try {
    try {
      try {
        body();
        endKind_ = EndKind::Dialogue;
      } catch (const std::bad_alloc&) {
        raiseError(kErrorOutOfMemory);
      }
    } catch (const Failure& failure) {
      reportFailure(failure);
    } catch (const BreakStop&) {
      reportBreak();
    } catch (const ProgramEnd& end) {
      if (end.status) {
        exitStatus_ = *end.status;
        endKind_ = EndKind::Dialogue;
      } else {
        endKind_ = EndKind::WindowClosed;
      }
    }
  } catch (...) {
    // Not one of the run's own ways out (a fault of the program itself):
    // the files still get closed before it goes on up.
    finish();
    throw;
  }
  finish();
  return exitStatus_;
}

void RunState::reportFailure(const Failure& failure) {
  const int number = failure.number;
  endKind_ = EndKind::Failure;
  exitStatus_ = kExitFailure;
  // Error 0 is no failure to report; a report already under way is not
  // interrupted by another.
  if (number == 0 || reporting_) return;
  errorNumber_ = static_cast<std::int16_t>(number);
  errorLine_ = currentLine_;
  reporting_ = true;

  const std::string line = reportLine(errorNumber_, errorLine_);
  // What goes wrong while the report is shown is not reported again; the
  // window closed during the key wait goes straight to the end.
  try {
    if (console_ != nullptr && console_->usable()) {
      console_->writeConsole(line);
      if (messages_ != nullptr) {
        if (std::optional<std::string> text =
                messages_->lookupErrorMessage(errorNumber_, failure.cause, failure.subject,
                                              kConsoleMessageBuffer)) {
          console_->writeConsole("\r\n" + *text);
        }
      }
      console_->waitForAnyKey(pressAnyKey(), errorNumber_);
    } else if (fallback_ != nullptr) {
      std::optional<std::string> text;
      if (messages_ != nullptr) {
        text = messages_->lookupErrorMessage(errorNumber_, failure.cause, failure.subject,
                                             kFallbackMessageBuffer);
      }
      fallback_->reportWithoutConsole(caption_, line, text);
    }
  } catch (const RunStop&) {
  }
}

void RunState::reportBreak() {
  endKind_ = EndKind::Break;
  exitStatus_ = kExitBreak;
  breakPending_ = false;
  const std::string line = breakLine(currentLine_);
  try {
    if (console_ != nullptr && console_->usable()) {
      console_->waitForAnyKey(line, std::nullopt);
    } else if (fallback_ != nullptr) {
      fallback_->reportWithoutConsole(caption_, line, std::nullopt);
    }
  } catch (const RunStop&) {
  }
}

void RunState::finish() {
  reporting_ = true;
  if (closer_ == nullptr) return;
  // A failure while the files are closed is not reported; the end goes on.
  try {
    closer_->closeAllFiles();
  } catch (const RunStop&) {
  }
}

}  // namespace quorle
