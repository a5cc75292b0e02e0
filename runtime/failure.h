#pragma once
// The three ways a run stops early. Each is thrown and unwinds to
// RunState::run, the one place that reports and ends; nothing below it
// catches them.

#include <optional>

namespace quorle {

// A failing operation: carries the error number.
struct Failure {
  int number;
};

// The break key (Ctrl+C, Ctrl+X in the line editor) taken by a check or by a
// waiting operation.
struct BreakStop {};

// The end of the program: the dialogue's own end (with a status) or the
// window closed (status unchanged).
struct ProgramEnd {
  std::optional<int> status;
};

// Every failing operation ends here with its error number (never 0).
[[noreturn]] inline void raiseError(int number) { throw Failure{number}; }

[[noreturn]] inline void endProgram(std::optional<int> status = std::nullopt) {
  throw ProgramEnd{status};
}

[[noreturn]] inline void breakStop() { throw BreakStop{}; }

}  // namespace quorle
