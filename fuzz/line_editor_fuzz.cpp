// The line editor over arbitrary key codes: a prompt of arbitrary bytes (no
// CR or LF) sets the start cell, then the keys are typed, line after line.
// While it waits, the caret is on the grid at the cursor and never inside a
// double-byte character; every drawing stays within the grid without cutting
// a character (checked by the window). Each line it returns is at most 255
// bytes of whole characters, and the screen shows it from the start cell as
// console output flows (a double-byte character that would straddle the
// right edge leaves the last column blank and goes on the next row), with
// the cursor at column 0 of the row after it.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "fuzz/checked_window.h"
#include "fuzz/fuzz_check.h"
#include "platform/key_codes.h"
#include "runtime/encoding.h"
#include "runtime/failure.h"
#include "runtime/run_state.h"

namespace {

using quorle::fuzz::hexBytes;
constexpr int kColumns = quorle::Console::kColumns;

struct Placed {
  int cell;  // linear, from column 0 of the start row
  char byte;
};

// The entry laid out from the start column; the end cell is the one after
// the last character.
std::vector<Placed> layout(const std::string& entry, int startColumn, int& end) {
  std::vector<Placed> cells;
  int cell = startColumn;
  for (std::size_t i = 0; i < entry.size();) {
    const bool pair = quorle::characterLength(entry, i) == 2;
    if (pair && cell % kColumns == kColumns - 1) cells.push_back({cell++, ' '});
    cells.push_back({cell++, entry[i++]});
    if (pair) cells.push_back({cell++, entry[i++]});
  }
  end = cell;
  return cells;
}

void checkLine(const std::string& entry, int startColumn, const quorle::Console& console,
               const quorle::fuzz::CheckedWindow& window) {
  const std::string what = "line " + hexBytes(entry, 300);
  FUZZ_CHECK(entry.size() <= 255, what + ": longer than 255 bytes");
  for (std::size_t i = 0; i < entry.size(); i += quorle::characterLength(entry, i)) {
    FUZZ_CHECK(!quorle::isLeadByte(static_cast<unsigned char>(entry[i])) || i + 1 < entry.size(),
               what + ": ends with a lead byte");
  }
  // After the line: CR LF from the cell after the entry.
  FUZZ_CHECK(console.cursorColumn() == 0, what + ": cursor not at column 0 after the line");
  int end = 0;
  const std::vector<Placed> cells = layout(entry, startColumn, end);
  const int startRow = console.cursorRow() - 1 - end / kColumns;
  FUZZ_CHECK(startRow >= 0, what + ": the start row left the screen");
  for (const Placed& p : cells) {
    const int row = startRow + p.cell / kColumns, col = p.cell % kColumns;
    const std::string at = " at (" + std::to_string(col) + ", " + std::to_string(row) + ")";
    FUZZ_CHECK(console.cells().at(row, col).byte == static_cast<std::uint8_t>(p.byte),
               what + ": the cell buffer differs" + at);
    FUZZ_CHECK(window.screen()[row][col].byte == static_cast<std::uint8_t>(p.byte),
               what + ": the screen differs" + at);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  quorle::fuzz::CheckedWindow window;
  quorle::RunState run;
  quorle::Console console(window, run);
  run.setEventPump(&console);
  run.setConsole(&console);
  window.watch(&console, true);
  console.clearScreen(0);

  std::string prompt = in.ConsumeRandomLengthString(400);
  std::erase_if(prompt, [](char c) { return c == '\r' || c == '\n'; });
  const std::string keys = in.ConsumeRemainingBytesAsString();
  window.keys(keys).key(quorle::keys::Enter);

  bool first = true;
  while (window.pending() > 0) {
    try {
      // The first line after the prompt; the others at column 0, where the
      // line before left the cursor.
      if (first) console.writeConsole(prompt);
      first = false;
      const int startColumn = console.cursorColumn();
      const std::string entry = console.readLine(255);
      checkLine(entry, startColumn, console, window);
    } catch (const quorle::BreakStop&) {
      // Ctrl+C or Ctrl+X: the line is abandoned (the program would end
      // here); the next one starts afresh on a clear screen.
      console.keys().clear();
      console.clearScreen(0);
    } catch (const quorle::Failure& f) {
      FUZZ_CHECK(false, "error " + std::to_string(f.number));
    }
    window.checkCaret();
  }
  return 0;
}
