#pragma once
// The run around the dialogue's steps: the current line, the check at each
// statement boundary, the failure and break reports, and the end.
//
// RunState sees the layers above it only through the small interfaces
// below; app/ wires them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/failure.h"

namespace quorle {

// Handles the window messages that are waiting, without waiting for more.
class EventPump {
 public:
  virtual ~EventPump() = default;
  // False when the program is to quit (the window was closed).
  virtual bool pumpPendingEvents() = 0;
};

// What the reports need of the console.
class ReportConsole {
 public:
  virtual ~ReportConsole() = default;
  // The console window exists and shows text.
  virtual bool usable() const = 0;
  virtual void writeConsole(std::string_view bytes) = 0;
  // Writes the text, empties the key queue and waits for any key (or a
  // double-click). helpError, when given, allows F1 to show the help topic
  // of that error. Throws ProgramEnd when the window goes away meanwhile.
  virtual void waitForAnyKey(std::string_view text, std::optional<int> helpError) = 0;
};

// Closes every open file as closeAll does.
class FileCloser {
 public:
  virtual ~FileCloser() = default;
  virtual void closeAllFiles() = 0;
};

// The error-message library, asked only while a failure is reported.
class MessageSource {
 public:
  virtual ~MessageSource() = default;
  // The message for the number, at most bufferSize - 1 bytes of CP932, or
  // nothing when there is no library, no function or no text. A cause and a
  // subject (the name concerned, CP932), where the failure has them, let the
  // message say why and name the file.
  virtual std::optional<std::string> lookupErrorMessage(int number, FailureCause cause,
                                                        std::string_view subject,
                                                        std::size_t bufferSize) = 0;
};

// The report when there is no usable console: caption, report line and
// message (CP932), shown without waiting for a key.
class FallbackReporter {
 public:
  virtual ~FallbackReporter() = default;
  virtual void reportWithoutConsole(std::string_view caption, std::string_view reportLine,
                                    const std::optional<std::string>& message) = 0;
};

// How the run ended; the exit status follows from it.
enum class EndKind { Dialogue, WindowClosed, Failure, Break };

class RunState {
 public:
  static constexpr std::string_view kSourceName = "QUORLE";
  static constexpr int kCountdownStart = 10;
  static constexpr int kExitFailure = 1;
  static constexpr int kExitBreak = 130;

  void setEventPump(EventPump* pump) { pump_ = pump; }
  void setConsole(ReportConsole* console) { console_ = console; }
  void setFileCloser(FileCloser* closer) { closer_ = closer; }
  void setMessages(MessageSource* messages) { messages_ = messages; }
  void setFallback(FallbackReporter* fallback) { fallback_ = fallback; }
  // The caption of the no-console report: the program file's name without
  // directory and extension, followed by ".EXE".
  void setCaption(std::string caption) { caption_ = std::move(caption); }

  void setCurrentLine(std::uint16_t line) { currentLine_ = line; }
  std::uint16_t currentLine() const { return currentLine_; }

  // The check after each statement: every eleventh call (the first
  // included) pumps the window messages and takes a pending break.
  void statementBoundary();

  // The window's events pumped and a pending break taken, as a wait does,
  // from inside one long operation (a read that passes over millions of
  // bytes); no statement boundary, the countdown untouched.
  void checkDuringLongWork();

  // Called by the console when the key code 3 arrives.
  void requestBreak() { breakPending_ = true; }
  bool breakPending() const { return breakPending_; }

  // Runs the body and everything after it: the report of a failure or a
  // break, the key wait, the end with every open file closed. Returns the
  // exit status: 0 for the dialogue's ends and a closed window, 1 after a
  // failure report, 130 after a break.
  int run(const std::function<void()>& body);

  // Read back after run().
  EndKind endKind() const { return endKind_; }
  int errorNumber() const { return errorNumber_; }
  std::uint16_t errorLine() const { return errorLine_; }
  bool reporting() const { return reporting_; }
  int countdown() const { return countdown_; }

  // The report texts, CP932.
  static std::string reportLine(int errorNumber, std::uint16_t line);
  static std::string breakLine(std::uint16_t line);

 private:
  void reportFailure(const Failure& failure);
  void reportBreak();
  void finish();

  EventPump* pump_ = nullptr;
  ReportConsole* console_ = nullptr;
  FileCloser* closer_ = nullptr;
  MessageSource* messages_ = nullptr;
  FallbackReporter* fallback_ = nullptr;
  std::string caption_ = "QUORLE.EXE";

  std::uint16_t currentLine_ = 0;
  std::int16_t errorNumber_ = 0;
  std::uint16_t errorLine_ = 0;
  bool reporting_ = false;
  int countdown_ = 0;
  bool breakPending_ = false;
  int exitStatus_ = 0;
  EndKind endKind_ = EndKind::Dialogue;
};

}  // namespace quorle
