#pragma once
// The three ways a run stops early. Each is thrown and unwinds to
// RunState::run, the one place that reports and ends; nothing below it
// catches them. They share one base, so that a place that must let nothing
// of them through (a report under way, the end) catches them in one go.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorle {

struct RunStop {};

// Why a failure happened, where its number alone does not tell the author
// what to do. The values are shared with the error-message library, which
// keys its texts by error number and cause: they never change meaning.
enum class FailureCause : int {
  None = 0,
  SymbolicLink = 1,          // a family name is a symbolic link, and links are not followed
  SetOpenElsewhere = 2,      // another quorle has the set open
  SameFile = 3,              // two names of the set are one file
  OptionInName = 4,          // a name holds a well-formed "(...)" part
  MalformedParentheses = 5,  // a name holds "(" without a number in parentheses
  ReadOnly = 6,              // a file of the set may not be written (read-only), so the set
                             // would not open again after the save
  NameTooLong = 7,           // a name of 128 bytes or more
  CharacterNotAllowed = 8,   // a name holds "?" or "*" (or a 00 byte)
};

// A failing operation: its error number, and, where the operation knows
// them, the cause and the subject (the file name or the text concerned, as
// the author typed it, CP932).
struct Failure : RunStop {
  explicit Failure(int n, FailureCause c = FailureCause::None, std::string s = {})
      : number(n), cause(c), subject(std::move(s)) {}
  int number;
  FailureCause cause;
  std::string subject;
};

// The break key (Ctrl+C, Ctrl+X in the line editor) taken by a check or by a
// waiting operation.
struct BreakStop : RunStop {};

// The end of the program: the dialogue's own end (with a status) or the
// window closed (status unchanged).
struct ProgramEnd : RunStop {
  explicit ProgramEnd(std::optional<int> s = std::nullopt) : status(s) {}
  std::optional<int> status;
};

// Every failing operation ends here with its error number (never 0).
[[noreturn]] inline void raiseError(int number) { throw Failure(number); }

// The same, telling the author which file or name it concerns and, where
// the number alone does not say it, why.
[[noreturn]] inline void raiseError(int number, std::string_view subject,
                                    FailureCause cause = FailureCause::None) {
  throw Failure(number, cause, std::string(subject));
}

[[noreturn]] inline void endProgram(std::optional<int> status = std::nullopt) {
  throw ProgramEnd(status);
}

[[noreturn]] inline void breakStop() { throw BreakStop{}; }

}  // namespace quorle
