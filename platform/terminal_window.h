#pragma once
// The real window: the terminal the program was started in.
//
// The console's 80 x 24 grid is shown in the terminal's alternate screen
// from the top-left corner; a larger terminal shows the rest in the
// window's background colour, a smaller one the part of the grid around the
// caret (or the last output). Keys arrive in raw mode: Ctrl+C is the key
// code 3, Ctrl+S and Ctrl+Q are keys. Ctrl+Z suspends as in any terminal
// program and the screen comes back repainted. Alt+Space (or F10) opens the
// copy menu; its entries put the screen's text, or an SVG picture of it, on
// the clipboard through the terminal (OSC 52). While the menu is open it
// takes the keys (T, M, the arrows, Enter, Escape), all but Ctrl+C.
//
// flush() sends what was drawn at once. Text written where the cursor
// stood leaves the cursor behind it, showing, until the window next waits
// for input, which places the caret: a typed key's echo is its one byte.
//
// SIGINT from outside is the break key, as Ctrl+C typed: the key code 3.
// The window is closed when the terminal goes away (SIGHUP, end of input)
// or the program is asked to quit (SIGTERM): isOpen() turns false,
// nextEvent() gives Close, and the terminal is given back at once. The
// terminal is restored on every way out: the destructor, exit(), and the
// fatal signals (restored, then the signal goes on).
//
// One TerminalWindow at a time; all calls from one thread.

#include <memory>
#include <string_view>

#include "platform/window.h"

namespace quorle::platform {

// Why the terminal window cannot start when standard input or output is no
// terminal. quorle-window says the same when quorle, started with no
// terminal, finds no display either.
inline constexpr char kNotATerminal[] = "standard input and output are not a terminal";

class TerminalWindow : public Window {
 public:
  struct Options {
    // How long an Escape waits for the rest of a key's sequence.
    int escapeDelayMs = 50;
  };

  // Takes over the terminal on standard input and output. Throws
  // std::runtime_error, with the terminal untouched, when they are not a
  // terminal, or one that cannot place the cursor, or when the locale's
  // character set cannot show Japanese (platform/terminal_locale.h).
  explicit TerminalWindow(std::string_view title);
  TerminalWindow(std::string_view title, const Options& options);
  ~TerminalWindow() override;
  TerminalWindow(const TerminalWindow&) = delete;
  TerminalWindow& operator=(const TerminalWindow&) = delete;

  bool isOpen() const override;
  void drawCells(int row, int column, std::span<const Cell> cells) override;
  void scrollUp(int top, int count, Rgb paper) override;
  void clear(Rgb paper) override;
  void setCaret(bool visible, int column, int row) override;
  void flush() override;
  void beep() override;
  void setTitle(std::string_view title) override;
  void setClipboardText(std::string_view cp932) override;
  void setClipboardPicture(const std::vector<std::vector<Cell>>& rows, Rgb background) override;
  void setMouseReporting(bool on) override;
  void showHelp(std::string_view title, std::string_view cp932Text) override;
  void closeHelp() override;
  std::uint64_t tickMs() override;
  std::optional<Event> nextEvent(std::optional<int> timeoutMs) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorle::platform
