#pragma once
// A scripted window that checks what the console hands it, for the console
// fuzz targets:
//   - every drawCells call lies within the 80 x 24 grid, and walked from its
//     first cell (lead byte, then trail byte) it never ends in the middle of a
//     double-byte character: a character's two cells come in one call, so a
//     character never straddles the right edge;
//   - the caret, whenever the console waits for an event, stands on the grid
//     at the console's cursor, and (when asked: the line editor's caret) never
//     on the second cell of a drawn double-byte character.
// It keeps, for each cell, which part of a character the last drawing put
// there (scrolled and cleared with the picture).

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "console/console.h"
#include "fuzz/fuzz_check.h"
#include "platform/scripted_window.h"
#include "runtime/encoding.h"

namespace quorle::fuzz {

enum class Part : unsigned char { Single, Lead, Trail };

class CheckedWindow : public platform::ScriptedWindow {
 public:
  static constexpr int kColumns = platform::Window::kColumns;
  static constexpr int kRows = platform::Window::kRows;

  // The console whose cursor the caret must follow while it waits.
  void watch(const Console* console, bool caretOffTrail) {
    console_ = console;
    caretOffTrail_ = caretOffTrail;
  }

  Part partAt(int row, int column) const { return parts_[row][column]; }

  void drawCells(int row, int column, std::span<const platform::Cell> cells) override {
    const std::string where = "drawCells(" + std::to_string(row) + ", " + std::to_string(column) +
                              ", " + std::to_string(cells.size()) + " cells)";
    FUZZ_CHECK(row >= 0 && row < kRows && column >= 0, where + ": off the grid");
    FUZZ_CHECK(column + static_cast<int>(cells.size()) <= kColumns,
               where + ": past the right edge");
    std::string bytes;
    for (const platform::Cell& c : cells) bytes.push_back(static_cast<char>(c.byte));
    for (std::size_t i = 0; i < bytes.size(); i += characterLength(bytes, i)) {
      if (characterLength(bytes, i) == 2) {
        parts_[row][column + i] = Part::Lead;
        parts_[row][column + i + 1] = Part::Trail;
      } else {
        FUZZ_CHECK(!isLeadByte(cells[i].byte), where + ": a double-byte character cut in two: " +
                                                   hexBytes(bytes.substr(0, i + 1)));
        parts_[row][column + i] = Part::Single;
      }
    }
    ScriptedWindow::drawCells(row, column, cells);
  }

  void scrollUp(int top, int count, platform::Rgb paper) override {
    FUZZ_CHECK(top >= 0 && count > 0 && top + count <= kRows, "scrollUp off the grid");
    std::rotate(parts_.begin() + top, parts_.begin() + top + 1, parts_.begin() + top + count);
    parts_[top + count - 1].fill(Part::Single);
    ScriptedWindow::scrollUp(top, count, paper);
  }

  void clear(platform::Rgb paper) override {
    for (auto& r : parts_) r.fill(Part::Single);
    ScriptedWindow::clear(paper);
  }

  std::optional<platform::Event> nextEvent(std::optional<int> timeoutMs) override {
    if (console_ != nullptr) checkCaret();
    return ScriptedWindow::nextEvent(timeoutMs);
  }

  void checkCaret() const {
    const int c = console_->cursorColumn(), r = console_->cursorRow();
    const std::string where = "cursor (" + std::to_string(c) + ", " + std::to_string(r) + ")";
    FUZZ_CHECK(c >= 0 && c < kColumns && r >= 0 && r < kRows, where + " off the grid");
    if (!caretVisible()) return;
    FUZZ_CHECK(caretColumn() == c && caretRow() == r,
               where + " but the caret at (" + std::to_string(caretColumn()) + ", " +
                   std::to_string(caretRow()) + ")");
    FUZZ_CHECK(!caretOffTrail_ || parts_[r][c] != Part::Trail, where + ": the caret inside a double-byte character");
  }

 private:
  const Console* console_ = nullptr;
  bool caretOffTrail_ = false;
  std::array<std::array<Part, kColumns>, kRows> parts_{};
};

}  // namespace quorle::fuzz
