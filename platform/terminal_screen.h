#pragma once
// The terminal's picture: the console's grid of CP932 cells as drawn, the
// frame of terminal cells made from it (converted to the terminal's
// character set, cut to the visible part, overlays on top), and the
// renderer that brings the terminal from what it shows to a new frame with
// only the cells that changed.
//
// The grid stays aligned whatever width the terminal gives an
// ambiguous-width character ("①", "○", Greek, box drawing): such a
// character is placed explicitly. Its second cell is written first as a
// blank, then the character in its first cell, and the cursor is moved
// before whatever follows. A terminal that draws it one column wide shows
// the blank after it; one that draws it two columns wide covers the blank.
// No text is ever sent without being a glyph of the converter: control
// bytes and bytes that are no character become placeholders ('?' in
// reversed colours), one per cell.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal_colour.h"
#include "platform/terminal_text.h"
#include "platform/window.h"

namespace quorle::platform {

// One cell of a grid as drawn.
struct GridCell {
  enum class Role : std::uint8_t {
    Single,  // a character of one byte
    Lead,    // the first cell of a double-byte character
    Trail,   // its second cell
    Orphan,  // half of a double-byte character whose other half was drawn over
    Empty,   // nothing (an overlay's transparent cells)
  };
  std::uint8_t byte = 0x20;
  Role role = Role::Single;
  bool underline = false;
  Rgb ink, paper;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

// The console's 80 x 24 picture, or an overlay's. Rows drawn since the last
// clearDirty() are marked.
class CellGrid {
 public:
  CellGrid(int columns, int rows, GridCell fill = GridCell{});

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  const GridCell& at(int row, int column) const {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }

  // Draws cells of one row from a column: a lead byte and the byte after it
  // in the same call form a double-byte character. A character that is
  // partly drawn over loses its other half.
  void draw(int row, int column, std::span<const Cell> cells, bool underline = false);
  // Rows top+1 .. top+count-1 move up one; the bottom row becomes blank.
  void scrollUp(int top, int count, Rgb paper);
  void fill(Rgb paper);
  // Everything Empty (an overlay's start).
  void makeEmpty();

  bool dirty(int row) const { return dirtySpan(row).first <= dirtySpan(row).second; }
  // The columns first..last of a row drawn since the last clearDirty()
  // (first > last when none): every cell whose picture may have changed,
  // the halves a draw took from characters beside it included.
  std::pair<int, int> dirtySpan(int row) const { return dirty_[static_cast<std::size_t>(row)]; }
  void markAllDirty();
  void clearDirty();

 private:
  GridCell& cell(int row, int column) {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }
  int columns_, rows_;
  std::vector<GridCell> cells_;
  void markDirty(int row, int first, int last);
  std::vector<std::pair<int, int>> dirty_;
};

// One terminal cell as the renderer sends it.
struct ScreenCell {
  enum class Kind : std::uint8_t {
    Narrow,     // a one-column character
    WideLeft,   // the first column of a two-column character (text here)
    WideRight,  // its second column
    Unknown,    // (renderer) what the terminal shows here is not known
  };
  std::array<char, 7> text{};
  std::uint8_t size = 0;
  Kind kind = Kind::Unknown;
  bool placedExplicitly = false;  // WideLeft of an ambiguous-width character
  bool underline = false;
  Rgb ink, paper;

  std::string_view view() const { return std::string_view(text.data(), size); }
  static ScreenCell blank(Rgb paper);
  friend bool operator==(const ScreenCell& a, const ScreenCell& b) {
    return a.kind == b.kind && a.size == b.size && a.text == b.text &&
           a.placedExplicitly == b.placedExplicitly && a.underline == b.underline &&
           a.ink == b.ink && a.paper == b.paper;
  }
};

using ScreenRow = std::vector<ScreenCell>;

// The terminal cells of `count` grid cells of one row from `column`: the
// part of the grid that the terminal shows. A double-byte character cut by
// the edge of that part shows as a blank.
void gridToScreen(const CellGrid& grid, int row, int column, int count, CellTextConverter& text,
                  ScreenCell* out);

// Lays the overlay's non-empty cells over a terminal row (overlay row `row`,
// its column 0 on terminal column 0), then blanks any half of a two-column
// character left without its other half.
void overlayScreen(const CellGrid& overlay, int row, CellTextConverter& text, ScreenRow& out);

// What the renderer needs of the terminal, ready to send.
struct TerminalCapabilities {
  std::function<std::string(int row, int column)> moveTo;
  // The scroll region (rows top..bottom); empty when the terminal has none.
  std::function<std::string(int top, int bottom)> setScrollRegion;
  std::string scrollForward;  // at the region's bottom: moves it up one row
  std::string resetAttributes;
  std::function<std::string(int index)> setInk, setPaper;  // palette modes
  std::string reverse, underline;
  std::string hideCursor, showCursor;
  std::string clearScreen;
  std::string eraseToEnd;        // el; used only with backColourErase
  bool backColourErase = false;  // el fills with the current paper
  // Writing the bottom-right cell would scroll the screen (auto margins
  // that cannot be switched off, without the xenl delay): it stays unused.
  bool bottomRightScrolls = false;
  ColourMode colours = ColourMode::Palette8;
};

class Renderer {
 public:
  explicit Renderer(TerminalCapabilities capabilities);

  // A new terminal size; nothing on it is known.
  void resize(int columns, int rows);
  // The terminal's content, cursor and attributes are no longer known
  // (after a clear, a resume, output of others).
  void invalidate();
  // Clears the terminal and forgets what it showed.
  void clear(std::string& out);

  // Moves terminal rows top+1..bottom up by `count` with the terminal's own
  // scrolling, when it has it; the rows that come in are unknown.
  bool scrollUp(int top, int bottom, int count, std::string& out);

  // Brings the terminal row to `row` (columns() cells), sending only what
  // differs from what it shows. The cursor is hidden before it is moved to
  // draw; text written where it stands is written with it showing, and it
  // moves on with the text.
  void drawRow(int y, const ScreenRow& row, std::string& out);
  // The same when the row differs from what the terminal shows only in the
  // columns first..last: only they are compared.
  void drawRow(int y, const ScreenRow& row, int first, int last, std::string& out);
  // The caret: the terminal's cursor shown at a cell, or hidden.
  void placeCursor(bool visible, int column, int row, std::string& out);
  // Since the last placeCursor(), text was written with the cursor showing,
  // and it was not moved otherwise: it stands just behind that text.
  bool cursorFollowedText() const { return cursorFollowedText_; }

  // What the terminal shows, as far as known (tests read it back).
  const ScreenRow& shown(int y) const { return shadow_[static_cast<std::size_t>(y)]; }

 private:
  bool isAt(int row, int column) const;
  void moveTo(int row, int column, std::string& out);
  // moveTo(), with the cursor hidden first if it moves.
  void moveForDrawing(int row, int column, std::string& out);
  void writeText(std::string_view text, std::string& out);
  void setStyle(const ScreenCell& cell, std::string& out);
  void emitRun(int y, int a, int b, const ScreenRow& row, std::string& out);
  void hideForDrawing(std::string& out);

  // A palette mode's string for an index (setInk, setPaper), as last made:
  // a screen uses few indexes, and each string is made by terminfo.
  struct IndexString {
    int index = -1;
    std::string text;
  };
  using IndexStrings = std::array<IndexString, 16>;
  static const std::string& indexString(IndexStrings& made,
                                        const std::function<std::string(int)>& make, int index);

  TerminalCapabilities caps_;
  StyleChooser styles_;
  IndexStrings inkStrings_, paperStrings_;
  int columns_ = 0, rows_ = 0;
  std::vector<ScreenRow> shadow_;
  std::optional<std::pair<int, int>> cursor_;  // row, column
  std::optional<TerminalStyle> style_;
  std::optional<bool> cursorShown_;
  bool cursorFollowedText_ = false;
};

}  // namespace quorle::platform
