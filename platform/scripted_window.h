#pragma once
// A headless window that tests drive: a script of key codes, events and
// time steps, a virtual clock that waits advance instead of sleeping, and a
// record of what was drawn.

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

namespace quorle::platform {

// Thrown when the program waits for an event with nothing left in the
// script: the test forgot a key, and would otherwise hang.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("scripted window: waited with an empty script") {}
};

class ScriptedWindow : public Window {
 public:
  ScriptedWindow();

  // --- the script, played in order ---
  // Each byte becomes one Key event.
  ScriptedWindow& keys(std::string_view bytes);
  ScriptedWindow& key(std::uint8_t code);
  ScriptedWindow& event(Event e);
  ScriptedWindow& close();
  // Time passes: a wait that reaches this step advances the clock through
  // it (a poll does not); events behind it come only after it.
  ScriptedWindow& wait(std::uint64_t ms);
  // Events still in the script.
  std::size_t pending() const { return script_.size(); }

  // --- the record ---
  // The screen as drawn: 24 rows of 80 cells.
  const std::vector<std::vector<Cell>>& screen() const { return screen_; }
  std::string screenRowBytes(int row) const;
  int beeps() const { return beeps_; }
  int scrolls() const { return scrolls_; }
  int clears() const { return clears_; }
  // Cells handed to drawCells since the last resetCounts().
  std::size_t cellsDrawn() const { return cellsDrawn_; }
  void resetCounts();
  bool caretVisible() const { return caretVisible_; }
  int caretColumn() const { return caretColumn_; }
  int caretRow() const { return caretRow_; }
  const std::string& clipboardText() const { return clipboardText_; }
  bool clipboardHasPicture() const { return clipboardPicture_; }
  bool mouseReporting() const { return mouseReporting_; }
  bool helpShown() const { return helpShown_; }
  const std::string& helpText() const { return helpText_; }

  // --- Window ---
  bool isOpen() const override { return open_; }
  void drawCells(int row, int column, std::span<const Cell> cells) override;
  void scrollUp(int top, int count, Rgb paper) override;
  void clear(Rgb paper) override;
  void setCaret(bool visible, int column, int row) override;
  void flush() override {}
  void beep() override { ++beeps_; }
  void setTitle(std::string_view) override {}
  void setClipboardText(std::string_view cp932) override { clipboardText_ = cp932; }
  void setClipboardPicture(const std::vector<std::vector<Cell>>&, Rgb) override {
    clipboardPicture_ = true;
  }
  void setMouseReporting(bool on) override { mouseReporting_ = on; }
  void showHelp(std::string_view title, std::string_view text) override;
  void closeHelp() override { helpShown_ = false; }
  std::uint64_t tickMs() override { return now_; }
  std::optional<Event> nextEvent(std::optional<int> timeoutMs) override;

 private:
  struct Step {
    bool isTime = false;
    std::uint64_t ms = 0;
    Event event;
  };
  std::deque<Step> script_;
  std::uint64_t now_ = 0;
  bool open_ = true;

  std::vector<std::vector<Cell>> screen_;
  int beeps_ = 0, scrolls_ = 0, clears_ = 0;
  std::size_t cellsDrawn_ = 0;
  bool caretVisible_ = false;
  int caretColumn_ = 0, caretRow_ = 0;
  std::string clipboardText_, helpText_;
  bool clipboardPicture_ = false, mouseReporting_ = false, helpShown_ = false;
};

}  // namespace quorle::platform
