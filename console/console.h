#pragma once
// The console: an 80 x 24 grid of CP932 cells with colours and a cursor,
// the output primitive writeConsole and the print items built on it, the
// key queue, the line editor and input.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/key_queue.h"
#include "platform/window.h"
#include "runtime/run_state.h"
#include "runtime/string_value.h"

namespace quorle {

enum class PrintSeparator { EndOfLine = 0, NextZone = 1, Adjacent = 2 };
enum class PromptMode { QuestionMarkOnly = 0, PromptOnly = 1, PromptAndQuestionMark = 2 };

// One cell of the buffer: the byte, the foreground number it was written
// with, and whether it was written in reverse drawing.
struct ConsoleCell {
  std::uint8_t byte = 0x20;
  std::uint8_t foreground = 7;
  bool reverse = false;
  friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

class CellBuffer {
 public:
  static constexpr int kRows = 24;
  static constexpr int kCells = 132;  // per row; the first `columns` are shown

  ConsoleCell& at(int row, int column) { return rows_[row][column]; }
  const ConsoleCell& at(int row, int column) const { return rows_[row][column]; }
  std::span<ConsoleCell, kCells> row(int r) { return rows_[r]; }
  std::span<const ConsoleCell, kCells> row(int r) const { return rows_[r]; }
  // The bytes of the shown part of a row.
  std::string rowBytes(int row, int columns = 80) const;
  friend bool operator==(const CellBuffer&, const CellBuffer&) = default;

 private:
  std::array<std::array<ConsoleCell, kCells>, kRows> rows_{};
};

// A target of input: where one field goes, and its kind.
using InputTarget = std::variant<StringValue*, std::int16_t*, std::int32_t*, float*, double*>;

// The help topics shown with F1 during the key wait of a failure.
class HelpSource {
 public:
  virtual ~HelpSource() = default;
  // The topic's title and text (CP932), or nothing.
  virtual std::optional<std::pair<std::string, std::string>> helpTopic(int errorNumber) = 0;
};

class Console : public ReportConsole, public EventPump {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 24;

  Console(platform::Window& window, RunState& run);

  // --- output ---
  void clearScreen(int mode = 0);
  void setColor(std::optional<int> foreground, std::optional<int> background = std::nullopt);
  void locate(std::optional<int> column, std::optional<int> row,
              std::optional<int> cursorFlag = std::nullopt);
  void beginPrint();
  void printText(std::string_view text, PrintSeparator separator);
  void printText(const StringValue& text, PrintSeparator separator) {
    printText(text.view(), separator);
  }
  void printNumber(float value, PrintSeparator separator);
  void pause(std::int32_t hundredths);
  void writeConsole(std::string_view bytes) override;

  // --- input ---
  // One key as a one-byte string, or the empty string; never waits.
  StringValue inkey();
  // Prompts, reads a line and assigns one field to each target; asks again
  // with the retry message while the line does not fit.
  void input(PromptMode mode, std::string_view prompt, std::span<const InputTarget> targets);
  void input(PromptMode mode, std::string_view prompt, InputTarget target) {
    input(mode, prompt, std::span<const InputTarget>(&target, 1));
  }
  // The line editor: reads one line (at most `limit` bytes) and returns it.
  std::string readLine(int limit = 255);
  // What the line editor held when a stop (a break, the window closed, a
  // failure) cut the last line short, or the line that input could not
  // store, until the next line starts; empty after a line that was stored.
  const std::string& lineCutShort() const { return lineCutShort_; }

  // --- building blocks of the input side (line editor, key waits) ---
  // Handles one window event: a key goes into the queue (beep when full; the
  // code 3 also requests a break), repaint and resize redraw from the cell
  // buffer, the copy entries fill the clipboard, a double-click ends a key
  // wait. False for Close: the program is to quit.
  bool handleEvent(const platform::Event& event);
  // Waits for the next window event (blocking; timeoutMs as
  // Window::nextEvent) and handles it. False when the program is to quit.
  bool waitAndHandleEvent(std::optional<int> timeoutMs);
  // Stores bytes in the cells of one row from a column with the current
  // foreground number and drawing and draws them; no wrapping, no cursor
  // move. The caller keeps double-byte characters whole.
  void putCells(int row, int column, std::string_view bytes);
  // Moves the cursor without any check (callers stay on the grid).
  void setCursor(int column, int row);
  // The row advance: next row, scrolling the region at its bottom.
  void advanceRow();
  // The caret: shown while the switch or a line input says so.
  void setCaretShown(bool shown);
  // The system beep (a key refused).
  void beep() { window_.beep(); }
  bool caretShown() const { return caretShown_; }
  int scrollTop() const { return scrollTop_; }
  int scrollRows() const { return scrollCount_; }
  int columns() const { return columns_; }

  // --- run-time hooks ---
  bool usable() const override;
  bool pumpPendingEvents() override;
  void waitForAnyKey(std::string_view text, std::optional<int> helpError) override;
  void setHelpSource(HelpSource* help) { help_ = help; }

  // --- read back ---
  const CellBuffer& cells() const { return cells_; }
  int cursorColumn() const { return cursorColumn_; }
  int cursorRow() const { return cursorRow_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  bool reverse() const { return reverse_; }
  // The 24 shown rows as CP932 bytes.
  std::string rowBytes(int row) const { return cells_.rowBytes(row, columns_); }
  // The copy entry's text: each row up to its last non-blank, CR LF; blank
  // rows left out.
  std::string screenText() const;
  KeyQueue& keys() { return keys_; }

 private:
  // Filled in by the console's implementation.
  struct Impl;
  friend struct Impl;

  platform::Window& window_;
  RunState& run_;
  HelpSource* help_ = nullptr;
  KeyQueue keys_;
  CellBuffer cells_;
  std::string lineCutShort_;

  int columns_ = 80, rows_ = 24, printWidth_ = 80;
  int cursorColumn_ = 0, cursorRow_ = 0;
  bool cursorVisible_ = false;
  bool caretShown_ = false;
  bool waitingForKey_ = false;
  int scrollTop_ = 0, scrollCount_ = 24;
  int foreground_ = 7, background_ = 0;
  bool reverse_ = false;
  platform::Rgb foregroundValue_{255, 255, 255}, backgroundValue_{0, 0, 0};
  // The paper colour of the last clear: the background layer that cleared
  // cells show and that characters are drawn over.
  platform::Rgb paperOfLastClear_{0, 0, 0};
  // The pending lead byte of the last run, with the cursor cell after it.
  std::optional<std::uint8_t> pendingLead_;
  int pendingColumn_ = 0, pendingRow_ = 0;
};

}  // namespace quorle
