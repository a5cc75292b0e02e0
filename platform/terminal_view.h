#pragma once
// What the terminal shows, and what its keys mean to the console, with no
// terminal attached: the window's calls and the decoded keys go in; the
// bytes to send and the console's events come out. Nothing here touches a
// file descriptor, a signal, the terminal's modes or the clock; the
// TerminalWindow does that and sends what it is given, in order.
//
// The picture: the console's 80 x 24 grid from the terminal's top-left
// corner, the rest of a larger terminal in the paper of the last clear. A
// smaller terminal shows the part of the grid around the caret while it is
// shown, around the last output while it is hidden: across, as much of that
// row's text as fits with it, else as near as it can to where it was; down,
// it moves only as far as it must. The help topic and the copy menu lie
// over it.
//
// Scrolling: the rows scrollUp() moves are sent as the terminal's own
// scrolling at the next render(), unless the whole picture is drawn anyway
// (after a clear, a new size, the part shown moving) or an overlay is up
// (the terminal would scroll it too).
//
// The keys: the copy menu's key opens and closes the menu; while it is open
// it takes the keys (T, M, the arrows, Enter, Escape; any other beeps) and
// ignores F1 and double-clicks. Ctrl+C always reaches the program, and
// closes the menu. A double-click is reported only while mouse reporting
// is on.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal_keys.h"
#include "platform/terminal_overlay.h"
#include "platform/terminal_screen.h"
#include "platform/terminal_terminfo.h"
#include "platform/terminal_text.h"
#include "platform/window.h"

namespace quorle::platform {

class TerminalView {
 public:
  // Button presses reported, in SGR coordinates; and off again.
  static constexpr std::string_view kMouseOn = "\x1B[?1000h\x1B[?1006h";
  static constexpr std::string_view kMouseOff = "\x1B[?1006l\x1B[?1000l";

  // `codeset` is the terminal's character set (one iconv knows); of the
  // description the view uses the capabilities, the title and the bell.
  TerminalView(std::string_view codeset, const TerminalDescription& description);

  // The terminal has this size, and what it shows is not known (the start,
  // a resume, a new size): it is cleared, and the next render() draws the
  // whole picture.
  void resize(int columns, int rows, std::string& out);

  // The window's drawing calls: kept until render().
  void drawCells(int row, int column, std::span<const Cell> cells);
  void scrollUp(int top, int count, Rgb paper);
  void clear(Rgb paper);
  void setCaret(bool visible, int column, int row);
  // Brings the terminal to the picture: only what changed since the last
  // render, and the caret.
  void render(std::string& out);
  // The same, for output that the program may follow at once with more
  // (the window's flush): when the drawing only wrote text where the
  // cursor stood, with the caret showing, the cursor stays behind that text
  // until the next render() places it. A key echoed by the line editor is
  // drawn, then the caret moves on to just there.
  void flush(std::string& out);

  // The window's calls that are sent at once. Beeps at `nowMs` (the time in
  // milliseconds, of any clock that only goes forward): every refused key
  // beeps, but the terminal is sent at most one bell in kBellGapMs, so that
  // a paste into a full line does not send thousands.
  static constexpr std::uint64_t kBellGapMs = 100;
  void beep(std::uint64_t nowMs, std::string& out);
  void setTitle(std::string_view cp932, std::string& out);
  void setClipboardText(std::string_view cp932, std::string& out);
  void setClipboardPicture(const std::vector<std::vector<Cell>>& rows, Rgb background,
                           std::string& out);
  void setMouseReporting(bool on, std::string& out);
  bool mouseReporting() const { return mouse_; }
  // The help topic over the console, and without it: rendered at once.
  void showHelp(std::string_view titleCp932, std::string_view textCp932, std::string& out);
  void closeHelp(std::string& out);

  // One decoded input, read at `nowMs`: the console's event it gives, if
  // any. A refused key beeps (appended to out); the menu's keys change the
  // picture for the next render().
  std::optional<Event> input(const DecodedInput& input, std::uint64_t nowMs, std::string& out);

 private:
  // The part of the grid the terminal shows.
  struct Viewport {
    int x = 0, y = 0;
    int columns = Window::kColumns, rows = Window::kRows;
  };
  // scrollUp() calls of one region in a row, sent together.
  struct PendingScroll {
    int top, count, times;
  };

  void layout();
  void follow();
  int across(int focusColumn, int row) const;
  void rebuildOverlays();
  void composeRow(int y);
  void renderPicture(std::string& out);
  bool caretShown() const;
  void setMenu(bool open);
  std::optional<Event> menuKey(std::uint8_t code, std::uint64_t nowMs, std::string& out);

  CellTextConverter text_;
  Renderer renderer_;
  std::string titleStart_, titleEnd_, bellSound_;

  CellGrid grid_{Window::kColumns, Window::kRows};
  Rgb background_{0, 0, 0};  // the paper of the last clear
  bool caretVisible_ = false;
  int caretColumn_ = 0, caretRow_ = 0;
  int outputColumn_ = 0, outputRow_ = 0;  // where the last output ended

  int terminalColumns_ = Window::kColumns, terminalRows_ = Window::kRows;
  Viewport view_;
  ScreenRow row_;  // the terminal row being composed (one at a time)
  bool drawChangedCells(int y, std::string& out);
  bool everythingDirty_ = true;
  std::vector<PendingScroll> scrolls_;

  bool helpShown_ = false;
  std::string helpTitle_, helpText_;
  CellGrid helpGrid_{1, 1};
  bool menuShown_ = false;
  CopyMenu menu_;
  CellGrid menuGrid_{1, 1};

  bool mouse_ = false;
  std::optional<std::uint64_t> lastBellMs_;  // when the last bell was sent
};

}  // namespace quorle::platform
