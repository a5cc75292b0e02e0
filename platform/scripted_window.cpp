/*
 * Plays a queue of events and time steps against a virtual clock, and keeps what is drawn in a
 * grid of cells. The script methods append to the queue and return the window, so calls can be
 * chained; nextEvent consumes it from the front. Only nextEvent moves the clock, so the time read
 * between waits stands still.
 */
#include "platform/scripted_window.h"

#include <algorithm>

namespace quorle::platform {

ScriptedWindow::ScriptedWindow()
    : screen_(kRows, std::vector<Cell>(kColumns, Cell{})) {}

ScriptedWindow& ScriptedWindow::keys(std::string_view bytes) {
  for (unsigned char b : bytes) key(b);
  return *this;
}

ScriptedWindow& ScriptedWindow::key(std::uint8_t code) {
  return event(Event{EventKind::Key, code});
}

ScriptedWindow& ScriptedWindow::event(Event e) {
  script_.push_back(Step{false, 0, e});
  return *this;
}

ScriptedWindow& ScriptedWindow::close() { return event(Event{EventKind::Close}); }

ScriptedWindow& ScriptedWindow::wait(std::uint64_t ms) {
  script_.push_back(Step{true, ms, {}});
  return *this;
}

std::string ScriptedWindow::screenRowBytes(int row) const {
  std::string out;
  for (const Cell& c : screen_.at(row)) out.push_back(static_cast<char>(c.byte));
  return out;
}

void ScriptedWindow::resetCounts() {
  beeps_ = scrolls_ = clears_ = 0;
  cellsDrawn_ = 0;
}

// Cells past the right edge are counted but not stored: ten cells at column 75 add 10 to the count
// and change five. A row outside the screen or a negative column counts nothing.
void ScriptedWindow::drawCells(int row, int column, std::span<const Cell> cells) {
  if (row < 0 || row >= kRows || column < 0) return;
  cellsDrawn_ += cells.size();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    std::size_t c = static_cast<std::size_t>(column) + i;
    if (c >= static_cast<std::size_t>(kColumns)) break;
    screen_[row][c] = cells[i];
  }
}

void ScriptedWindow::scrollUp(int top, int count, Rgb paper) {
  ++scrolls_;
  if (count <= 0 || top < 0 || top + count > kRows) return;
  // The top row goes round to the bottom of the region and is then blanked. With top 2 and count
  // 3, rows 3 and 4 move to 2 and 3, and row 4 becomes empty.
  std::rotate(screen_.begin() + top, screen_.begin() + top + 1, screen_.begin() + top + count);
  screen_[top + count - 1].assign(kColumns, Cell{0x20, paper, paper});
}

void ScriptedWindow::clear(Rgb paper) {
  ++clears_;
  for (auto& row : screen_) row.assign(kColumns, Cell{0x20, paper, paper});
}

void ScriptedWindow::setCaret(bool visible, int column, int row) {
  caretVisible_ = visible;
  caretColumn_ = column;
  caretRow_ = row;
}

void ScriptedWindow::showHelp(std::string_view, std::string_view text) {
  helpShown_ = true;
  helpText_ = text;
}

std::optional<Event> ScriptedWindow::nextEvent(std::optional<int> timeoutMs) {
  // Once a Close has been delivered every later call returns Close at once, and the rest of the
  // script stays unplayed.
  if (!open_) return Event{EventKind::Close};
  std::uint64_t budget = timeoutMs ? static_cast<std::uint64_t>(std::max(0, *timeoutMs)) : UINT64_MAX;
  while (!script_.empty()) {
    Step& step = script_.front();
    if (!step.isTime) {
      Event e = step.event;
      script_.pop_front();
      if (e.kind == EventKind::Close) open_ = false;
      return e;
    }
    // A poll has no budget, so it stops at a time step without using it up.
    if (budget == 0) return std::nullopt;
    // A time step can span several waits: with wait(100) in front, a 30 ms timeout moves the clock
    // by 30, leaves 70 in the step and returns nothing.
    std::uint64_t take = std::min(step.ms, budget);
    now_ += take;
    budget -= take;
    step.ms -= take;
    if (step.ms == 0) script_.pop_front();
    if (budget == 0) return std::nullopt;
  }
  if (!timeoutMs) throw ScriptExhausted();
  // A timed wait with nothing scripted: the time passes.
  now_ += budget;
  return std::nullopt;
}

}  // namespace quorle::platform
