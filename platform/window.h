#pragma once
// What the console needs of a window system. Two makers: TerminalWindow
// (ncursesw, the real one) and ScriptedWindow (headless, for tests).
//
// Everything handed to a Window is CP932 bytes; only the terminal converts
// to the user's locale.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorle::platform {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One cell as drawn: a byte of text (a double-byte character is a lead cell
// followed by its trail cell in the same row), the ink it is drawn in and
// the paper behind it. Reverse drawing is resolved by the console.
struct Cell {
  std::uint8_t byte = 0x20;
  Rgb ink;
  Rgb paper;
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class EventKind {
  Key,          // code: one key code as the key queue holds it
  Close,        // the window is closed or the program asked to quit
  Resize,       // the visible size changed; the console repaints
  Repaint,      // the window lost its picture; the console repaints
  DoubleClick,  // either mouse button, inside the window
  HelpKey,      // F1 went down
  CopyText,     // the copy menu's text entry
  CopyPicture,  // the copy menu's picture entry
};

struct Event {
  EventKind kind = EventKind::Key;
  std::uint8_t code = 0;
};

class Window {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 24;

  virtual ~Window() = default;

  // False once the window is gone (closed, terminal lost).
  virtual bool isOpen() const = 0;

  // Draws cells of one row from a column. A double-byte character's two
  // cells always come together in one call.
  virtual void drawCells(int row, int column, std::span<const Cell> cells) = 0;
  // Moves rows top+1 .. top+count-1 up by one; the freed bottom row shows
  // the paper colour.
  virtual void scrollUp(int top, int count, Rgb paper) = 0;
  // Paints the whole text area with the colour.
  virtual void clear(Rgb paper) = 0;
  // The caret: shown or hidden, and where.
  virtual void setCaret(bool visible, int column, int row) = 0;
  // Makes what was drawn visible (a terminal's refresh).
  virtual void flush() = 0;

  virtual void beep() = 0;
  virtual void setTitle(std::string_view title) = 0;
  // The copy entries' results: text with CR LF line ends, and a picture of
  // the window (rows of cells as shown).
  virtual void setClipboardText(std::string_view cp932) = 0;
  virtual void setClipboardPicture(const std::vector<std::vector<Cell>>& rows, Rgb background) = 0;

  // Double-clicks are reported only while this is on (the key wait of a
  // report); elsewhere the terminal's own selection works.
  virtual void setMouseReporting(bool on) = 0;

  // The help viewer: shows a topic over the console, and closes it.
  virtual void showHelp(std::string_view title, std::string_view cp932Text) = 0;
  virtual void closeHelp() = 0;

  // Milliseconds of a monotonic clock.
  virtual std::uint64_t tickMs() = 0;

  // The next event: waits at most timeoutMs (0 polls, nullopt waits until
  // one comes). Nothing when the time passed.
  virtual std::optional<Event> nextEvent(std::optional<int> timeoutMs) = 0;
};

}  // namespace quorle::platform
