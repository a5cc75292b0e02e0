#pragma once
// The desktop window: the console's 80 x 24 cells in a top-level window of
// its own, on Qt Widgets.
//
// The client area holds exactly 80 x 24 cells of a fixed-pitch font in
// which a double-byte character is two cells (platform/qt_font.h); the
// window is placed at the screen's top-left corner where the platform lets
// a program place itself, cannot be made larger, and shows scroll bars
// that move in whole cells when it is made smaller. What is drawn goes into
// a picture of the cells (the background layer with the characters on it),
// from which the window repaints itself; nothing is lost when it is
// covered. The caret is a bar 2 pixels wide and one cell high at the left
// edge of its cell, shown while the window has the keyboard focus.
//
// Keys become the console's key codes (platform/qt_keys.h). Text composed
// with the input method is shown at the caret while it is composed, the
// input method is told the caret's rectangle, and the committed text
// arrives as CP932 codes. F1 is the help key; a right click, F10 or
// Alt+Space opens the copy menu, whose entries come as events (Ctrl+C
// closes it and is the break, as anywhere). The close
// button closes the window: isOpen() turns false and nextEvent() gives
// Close, as when a terminal goes away.
//
// Waiting is the event loop's own blocking wait. A QApplication must exist
// before the window is made; all calls from its thread.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include "platform/window.h"

class QWidget;
class QMenu;
class QAbstractScrollArea;

namespace quorle::platform {

class QtWindow : public Window {
 public:
  // Makes and shows the window, titled by the CP932 title.
  explicit QtWindow(std::string_view title);
  QtWindow(std::string_view title, const QFont& font);
  ~QtWindow() override;
  QtWindow(const QtWindow&) = delete;
  QtWindow& operator=(const QtWindow&) = delete;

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

  // --- read back, for tests and measurements ---
  // The top-level window (a scroll area; its viewport shows the cells).
  QAbstractScrollArea* widget() const;
  QWidget* helpWindow() const;  // nothing before the first topic
  QMenu* menu() const;          // the context menu with the copy submenu
  QSize cellSize() const;
  QFont font() const;
  // The cells as drawn: 24 rows of 80.
  const std::vector<std::vector<Cell>>& cells() const;
  // The picture of the 80 x 24 cells the window repaints from.
  const QImage& picture() const;
  // The caret's rectangle in the window's coordinates (the view scrolled),
  // whether or not it shows; and whether it is painted now.
  QRect caretRect() const;
  bool caretPainted() const;
  // The text being composed with the input method.
  QString preedit() const;
  int beeps() const;
  // The view's first column and row (the scroll bars' values, in cells).
  int firstColumn() const;
  int firstRow() const;
  // Called each time the window is about to wait for an event with no
  // time limit (where the program waits for its user).
  void setIdleHook(std::function<void()> hook);

  // The picture of rows of cells, as the copy entry puts it on the
  // clipboard: every cell at its place in the font's cell size.
  static QImage renderCells(const std::vector<std::vector<Cell>>& rows, Rgb background,
                            const QFont& font, QSize cell);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorle::platform
