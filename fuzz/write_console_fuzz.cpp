// writeConsole and the print items over arbitrary bytes, mixed with cursor
// moves, clears and colour changes. After every operation the cursor is on
// the grid, every drawing stayed within the grid without cutting a
// double-byte character (checked by the window), and the picture agrees with
// the cell buffer byte for byte, except for lead bytes held back at the end of
// an output (stored, not drawn, until their trail byte comes).

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "fuzz/checked_window.h"
#include "fuzz/fuzz_check.h"
#include "runtime/encoding.h"
#include "runtime/failure.h"
#include "runtime/run_state.h"

namespace {

using quorle::fuzz::hexBytes;

void checkState(const quorle::Console& console, const quorle::fuzz::CheckedWindow& window,
                const std::string& op) {
  const int c = console.cursorColumn(), r = console.cursorRow();
  FUZZ_CHECK(c >= 0 && c < quorle::Console::kColumns && r >= 0 && r < quorle::Console::kRows,
             op + ": cursor (" + std::to_string(c) + ", " + std::to_string(r) + ") off the grid");
  for (int row = 0; row < quorle::Console::kRows; ++row) {
    for (int col = 0; col < quorle::Console::kColumns; ++col) {
      const std::uint8_t stored = console.cells().at(row, col).byte;
      const std::uint8_t shown = window.screen()[row][col].byte;
      FUZZ_CHECK(stored == shown || quorle::isLeadByte(stored),
                 op + ": cell (" + std::to_string(col) + ", " + std::to_string(row) +
                     ") holds " + hexBytes(std::string(1, static_cast<char>(stored))) +
                     "but shows " + hexBytes(std::string(1, static_cast<char>(shown))));
    }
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

  int ops = 0;
  while (in.remaining_bytes() > 0 && ops++ < 200) {
    const int kind = in.ConsumeIntegralInRange(0, 9);
    std::string op;
    try {
      switch (kind) {
        case 5: {
          const int col = in.ConsumeIntegralInRange(0, 79), row = in.ConsumeIntegralInRange(0, 23);
          op = "locate(" + std::to_string(col) + ", " + std::to_string(row) + ")";
          console.locate(col, row);
          break;
        }
        case 6: {
          const auto sep = static_cast<quorle::PrintSeparator>(in.ConsumeIntegralInRange(0, 2));
          const std::string text = in.ConsumeRandomLengthString(300);
          op = "printText(" + hexBytes(text) + ")";
          console.printText(text, sep);
          break;
        }
        case 7: {
          const float value = in.ConsumeFloatingPoint<float>();
          op = "printNumber(" + std::to_string(value) + ")";
          console.printNumber(value, quorle::PrintSeparator::Adjacent);
          break;
        }
        case 8:
          op = "clearScreen";
          console.clearScreen(0);
          break;
        case 9: {
          const int fg = in.ConsumeIntegralInRange(0, 15), bg = in.ConsumeIntegralInRange(0, 15);
          op = "setColor(" + std::to_string(fg) + ", " + std::to_string(bg) + ")";
          console.setColor(fg, bg);
          break;
        }
        default: {
          const std::string bytes = in.ConsumeRandomLengthString(400);
          op = "writeConsole(" + hexBytes(bytes) + ")";
          console.writeConsole(bytes);
        }
      }
    } catch (const quorle::Failure& f) {
      FUZZ_CHECK(false, op + ": error " + std::to_string(f.number));
    }
    checkState(console, window, op);
  }
  return 0;
}
