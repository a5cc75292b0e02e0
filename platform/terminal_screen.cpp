#include "platform/terminal_screen.h"

#include <algorithm>

#include "runtime/encoding.h"

namespace quorle::platform {
namespace {

using Role = GridCell::Role;
using Kind = ScreenCell::Kind;

// Cells equal this many apart are sent again rather than jumped over.
constexpr int kJoinGap = 4;
// Blanks to the end of a row are erased rather than written from this many.
constexpr int kEraseFrom = 8;

// The text must fit the seven bytes of ScreenCell::text. Bytes past its end stay zero, which
// matters because cells are compared by the whole array.
ScreenCell narrow(std::string_view text, Rgb ink, Rgb paper, bool underline) {
  ScreenCell c;
  c.kind = Kind::Narrow;
  c.size = static_cast<std::uint8_t>(text.size());
  std::copy(text.begin(), text.end(), c.text.begin());
  // A blank shows only its paper: one style for all blanks.
  c.ink = (text == " " && !underline) ? paper : ink;
  c.paper = paper;
  c.underline = underline;
  return c;
}

ScreenCell placeholder(const GridCell& g) { return narrow("?", g.paper, g.ink, g.underline); }

ScreenCell blankOf(const GridCell& g) { return ScreenCell::blank(g.paper); }

}  // namespace

// Ink equals paper here, as narrow() makes it for a plain space, so a blank drawn from the grid
// and one made here compare equal. emitRun() relies on that to find erasable blanks.
ScreenCell ScreenCell::blank(Rgb paper) { return narrow(" ", paper, paper, false); }

// ---------------------------------------------------------------------------

CellGrid::CellGrid(int columns, int rows, GridCell fill)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<std::size_t>(columns * rows), fill),
      dirty_(static_cast<std::size_t>(rows), std::make_pair(0, columns - 1)) {}

void CellGrid::draw(int row, int column, std::span<const Cell> cells, bool underline) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_ || cells.empty()) return;
  int count = std::min(static_cast<int>(cells.size()), columns_ - column);
  int after = column + count;
  // The columns whose cells change: only they (and a cell either side) are
  // drawn again.
  int changedFirst = columns_, changedLast = -1;
  auto set = [&](int at, const GridCell& now) {
    GridCell& g = cell(row, at);
    if (g == now) return;
    g = now;
    changedFirst = std::min(changedFirst, at);
    changedLast = std::max(changedLast, at);
  };
  auto orphan = [&](int at) {
    GridCell now = cell(row, at);
    now.role = Role::Orphan;
    set(at, now);
  };
  // The halves of characters that stand partly under the new cells.
  if (cell(row, column).role == Role::Trail && column > 0) orphan(column - 1);
  if (after < columns_ && cell(row, after).role == Role::Trail) orphan(after);
  for (int i = 0; i < count; ++i) {
    const Cell& c = cells[static_cast<std::size_t>(i)];
    GridCell g{c.byte, Role::Single, underline, c.ink, c.paper};
    if (characterLength(c.byte, static_cast<std::size_t>(count - i)) == 2) {
      g.role = Role::Lead;
      set(column + i, g);
      const Cell& t = cells[static_cast<std::size_t>(i + 1)];
      set(column + i + 1, GridCell{t.byte, Role::Trail, underline, t.ink, t.paper});
      ++i;
      continue;
    }
    if (isLeadByte(c.byte)) g.role = Role::Lead;  // without its trail: shown as a placeholder
    set(column + i, g);
  }
  // With a cell either side: a character's other half, a neighbour shown
  // by what stands beside it.
  if (changedFirst <= changedLast) markDirty(row, changedFirst - 1, changedLast + 1);
}

void CellGrid::markDirty(int row, int first, int last) {
  std::pair<int, int>& span = dirty_[static_cast<std::size_t>(row)];
  first = std::max(first, 0);
  last = std::min(last, columns_ - 1);
  if (span.first > span.second) {
    span = {first, last};
  } else {
    span = {std::min(span.first, first), std::max(span.second, last)};
  }
}

void CellGrid::scrollUp(int top, int count, Rgb paper) {
  if (top < 0 || count <= 0 || top + count > rows_) return;
  auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(top * columns_);
  auto end = begin + static_cast<std::ptrdiff_t>(count * columns_);
  std::rotate(begin, begin + columns_, end);
  std::fill(end - columns_, end, GridCell{0x20, Role::Single, false, paper, paper});
  for (int r = top; r < top + count; ++r) markDirty(r, 0, columns_ - 1);
}

void CellGrid::fill(Rgb paper) {
  std::fill(cells_.begin(), cells_.end(), GridCell{0x20, Role::Single, false, paper, paper});
  markAllDirty();
}

void CellGrid::makeEmpty() {
  std::fill(cells_.begin(), cells_.end(), GridCell{0x20, Role::Empty, false, {}, {}});
  markAllDirty();
}

void CellGrid::markAllDirty() {
  std::fill(dirty_.begin(), dirty_.end(), std::make_pair(0, columns_ - 1));
}
void CellGrid::clearDirty() { std::fill(dirty_.begin(), dirty_.end(), std::make_pair(0, -1)); }

// ---------------------------------------------------------------------------

void gridToScreen(const CellGrid& grid, int row, int column, int count, CellTextConverter& text,
                  ScreenCell* out) {
  // The caller provides room for `count` cells in `out` and keeps the row and columns inside the
  // grid, as at() does not check them.
  for (int i = 0; i < count; ++i) {
    const GridCell& g = grid.at(row, column + i);
    switch (g.role) {
      case Role::Empty:
        // A default cell has kind Unknown: overlayScreen() does not copy it, and emitRun() writes
        // nothing for it.
        out[i] = ScreenCell{};
        break;
      case Role::Orphan:
        out[i] = blankOf(g);
        break;
      case Role::Trail:
        // Its lead byte lies left of the shown part.
        out[i] = blankOf(g);
        break;
      case Role::Single: {
        const Glyph& glyph = text.single(g.byte);
        out[i] = glyph.shown() ? narrow(glyph.text(), g.ink, g.paper, g.underline) : placeholder(g);
        break;
      }
      case Role::Lead: {
        bool hasTrail = column + i + 1 < grid.columns() &&
                        grid.at(row, column + i + 1).role == Role::Trail;
        if (!hasTrail) {
          out[i] = placeholder(g);
          break;
        }
        // The trail exists in the grid but has no cell in `out`, so writing the pair would run
        // past the requested part.
        if (i + 1 >= count) {
          out[i] = blankOf(g);  // its trail lies right of the shown part
          break;
        }
        const GridCell& t = grid.at(row, column + i + 1);
        // The Trail role says only that the byte was drawn after a lead byte, so its value is
        // tested before the two are looked up as a pair.
        if (!isTrailByte(t.byte)) {
          // Not a character: the lead is a placeholder, the other byte is
          // shown for itself.
          out[i] = placeholder(g);
          const Glyph& second = text.single(t.byte);
          out[i + 1] = second.shown() ? narrow(second.text(), t.ink, t.paper, t.underline)
                                      : placeholder(t);
          ++i;
          break;
        }
        const Glyph& glyph = text.pair(g.byte, t.byte);
        if (!glyph.shown()) {
          out[i] = placeholder(g);
          out[i + 1] = placeholder(t);
        } else {
          // Both halves take the lead cell's colours and underline, since the terminal draws the
          // character in one style; the trail cell's own colours are not used.
          ScreenCell left = narrow(glyph.text(), g.ink, g.paper, g.underline);
          left.kind = Kind::WideLeft;
          left.placedExplicitly = glyph.mayDisagree;
          ScreenCell right;
          right.kind = Kind::WideRight;
          right.ink = left.ink;
          right.paper = g.paper;
          right.underline = g.underline;
          out[i] = left;
          out[i + 1] = right;
        }
        ++i;
        break;
      }
    }
  }
}

void overlayScreen(const CellGrid& overlay, int row, CellTextConverter& text, ScreenRow& out) {
  int count = std::min(overlay.columns(), static_cast<int>(out.size()));
  // Converted into a separate row first, so that the overlay's empty cells leave what is already
  // in `out` untouched.
  std::vector<ScreenCell> cells(static_cast<std::size_t>(count));
  gridToScreen(overlay, row, 0, count, text, cells.data());
  for (int x = 0; x < count; ++x) {
    if (overlay.at(row, x).role != Role::Empty) out[static_cast<std::size_t>(x)] = cells[static_cast<std::size_t>(x)];
  }
  // The check covers the whole row because an overlay's edge can cut a character below it. If a
  // pair stands in columns 9 and 10 and the overlay covers from 10 on, column 9 keeps a left half
  // without its right one and becomes a blank of its own paper.
  for (std::size_t x = 0; x < out.size(); ++x) {
    ScreenCell& c = out[x];
    if (c.kind == Kind::WideLeft && (x + 1 >= out.size() || out[x + 1].kind != Kind::WideRight)) {
      c = ScreenCell::blank(c.paper);
    } else if (c.kind == Kind::WideRight && (x == 0 || out[x - 1].kind != Kind::WideLeft)) {
      c = ScreenCell::blank(c.paper);
    }
  }
}

// ---------------------------------------------------------------------------

Renderer::Renderer(TerminalCapabilities capabilities)
    : caps_(std::move(capabilities)), styles_(caps_.colours) {}

void Renderer::resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  shadow_.assign(static_cast<std::size_t>(rows), ScreenRow(static_cast<std::size_t>(columns)));
  invalidate();
}

void Renderer::invalidate() {
  for (ScreenRow& row : shadow_) std::fill(row.begin(), row.end(), ScreenCell{});
  cursor_.reset();
  style_.reset();
  // Unknown visibility is read as showing when the cursor is to be hidden and as hidden when it is
  // to be shown, so the next request of either kind is sent.
  cursorShown_.reset();
  cursorFollowedText_ = false;
}

void Renderer::clear(std::string& out) {
  // Attributes are reset first because a terminal may clear with its current background colour.
  out += caps_.resetAttributes;
  out += caps_.clearScreen;
  invalidate();
}

bool Renderer::scrollUp(int top, int bottom, int count, std::string& out) {
  if (top < 0 || bottom >= rows_ || bottom <= top || count <= 0) return false;
  bool whole = top == 0 && bottom == rows_ - 1;
  // Returning false leaves `out` and the shadow unchanged, so the caller can redraw the rows
  // instead.
  if (caps_.scrollForward.empty() || (!whole && !caps_.setScrollRegion)) return false;
  hideForDrawing(out);
  if (!whole) out += caps_.setScrollRegion(top, bottom);
  out += caps_.moveTo(bottom, 0);
  for (int i = 0; i < std::min(count, bottom - top + 1); ++i) out += caps_.scrollForward;
  if (!whole) out += caps_.setScrollRegion(0, rows_ - 1);
  // Setting a scroll region can move the cursor, so its place is forgotten and the next write
  // begins with a move.
  cursor_.reset();
  int moved = std::min(count, bottom - top + 1);
  auto first = shadow_.begin() + top;
  auto last = shadow_.begin() + bottom + 1;
  // The shadow follows the terminal. For rows 0 to 23 and a count of 3, rows 3 to 23 become 0 to
  // 20, and 21 to 23 turn Unknown so that drawRow() sends them in full.
  std::rotate(first, first + moved, last);
  for (auto it = last - moved; it != last; ++it) std::fill(it->begin(), it->end(), ScreenCell{});
  return true;
}

bool Renderer::isAt(int row, int column) const {
  return cursor_ && cursor_->first == row && cursor_->second == column;
}

void Renderer::moveTo(int row, int column, std::string& out) {
  if (isAt(row, column)) return;
  out += caps_.moveTo(row, column);
  cursor_ = std::make_pair(row, column);
}

void Renderer::moveForDrawing(int row, int column, std::string& out) {
  if (isAt(row, column)) return;
  hideForDrawing(out);
  moveTo(row, column, out);
}

// Leaves cursor_ alone: how far the text moves the cursor depends on the character, so the caller
// must update or reset it afterwards.
void Renderer::writeText(std::string_view text, std::string& out) {
  out += text;
  if (cursorShown_.value_or(true)) cursorFollowedText_ = true;
}

namespace {

// "\x1B[38;2;R;G;Bm" and the like: the channels in decimal.
void appendDirectColour(std::string& out, std::string_view start, Rgb colour) {
  out += start;
  for (std::uint8_t channel : {colour.r, colour.g, colour.b}) {
    if (channel >= 100) out += static_cast<char>('0' + channel / 100);
    // Tested on the whole channel, not on the tens digit, so an inner zero is kept: 205 gives '2',
    // then 20 % 10 = 0, then '5'.
    if (channel >= 10) out += static_cast<char>('0' + channel / 10 % 10);
    out += static_cast<char>('0' + channel % 10);
    out += ';';
  }
  out.back() = 'm';  // the last separator ends it
}

// How a cell's paper looks on the terminal: all a blank shows.
bool samePaper(const TerminalStyle& a, const TerminalStyle& b) {
  switch (a.mode) {
    case ColourMode::Direct: return a.paper == b.paper;
    case ColourMode::Monochrome: return a.reverse == b.reverse;
    default: return a.paperIndex == b.paperIndex;
  }
}

}  // namespace

const std::string& Renderer::indexString(IndexStrings& made,
                                         const std::function<std::string(int)>& make, int index) {
  // Each index has one possible slot, so 20 and 4 share slot 4 and replace each other. The
  // returned reference holds its text until that slot is remade.
  IndexString& slot = made[static_cast<std::size_t>(index) % made.size()];
  if (slot.index != index) {
    slot.text = make(index);
    slot.index = index;
  }
  return slot.text;
}

void Renderer::setStyle(const ScreenCell& cell, std::string& out) {
  TerminalStyle wanted = styles_.style(cell.ink, cell.paper, cell.underline);
  if (style_ && *style_ == wanted) return;
  // A blank needs only its paper: the ink of the characters around it stays.
  bool blank = cell.kind == ScreenCell::Kind::Narrow && cell.view() == " " && !cell.underline;
  if (style_ && blank && !style_->underline && samePaper(*style_, wanted)) return;
  // The reset is what ends an earlier underline or reverse, and it drops the colours too, so
  // everything the new style needs is sent again after it.
  out += caps_.resetAttributes;
  switch (wanted.mode) {
    case ColourMode::Direct:
      appendDirectColour(out, "\x1B[38;2;", wanted.ink);
      appendDirectColour(out, "\x1B[48;2;", wanted.paper);
      break;
    case ColourMode::Palette256:
    case ColourMode::Palette16:
    case ColourMode::Palette8:
      if (caps_.setInk) out += indexString(inkStrings_, caps_.setInk, wanted.inkIndex);
      if (caps_.setPaper) out += indexString(paperStrings_, caps_.setPaper, wanted.paperIndex);
      break;
    case ColourMode::Monochrome:
      if (wanted.reverse) out += caps_.reverse;
      break;
  }
  if (wanted.underline) out += caps_.underline;
  style_ = wanted;
}

void Renderer::hideForDrawing(std::string& out) {
  // Cleared even when the cursor is hidden already, since drawing is about to happen away from
  // where the text left it.
  cursorFollowedText_ = false;
  if (cursorShown_.value_or(true)) {
    out += caps_.hideCursor;
    cursorShown_ = false;
  }
}

void Renderer::drawRow(int y, const ScreenRow& row, std::string& out) {
  drawRow(y, row, 0, columns_ - 1, out);
}

void Renderer::drawRow(int y, const ScreenRow& row, int first, int last, std::string& out) {
  if (y < 0 || y >= rows_) return;
  ScreenRow& shadow = shadow_[static_cast<std::size_t>(y)];
  const int w = std::min(columns_, static_cast<int>(row.size()));
  const int end = std::min(w, last + 1);
  auto differs = [&](int x) {
    return row[static_cast<std::size_t>(x)].kind == Kind::Unknown ||
           !(row[static_cast<std::size_t>(x)] == shadow[static_cast<std::size_t>(x)]);
  };
  auto isRight = [](const ScreenCell& c) { return c.kind == Kind::WideRight; };
  int x = std::max(first, 0);
  while (x < end) {
    if (!differs(x)) {
      ++x;
      continue;
    }
    int a = x, b = x;
    for (int j = x + 1; j < end && j - b <= kJoinGap; ++j) {
      if (differs(j)) b = j;
    }
    // Whole characters only, on both sides: what is written and what the
    // terminal shows there now.
    bool moved = true;
    while (moved) {
      moved = false;
      while (a > 0 && (isRight(row[static_cast<std::size_t>(a)]) ||
                       isRight(shadow[static_cast<std::size_t>(a)]))) {
        --a;
        moved = true;
      }
      while (b + 1 < w && (isRight(row[static_cast<std::size_t>(b + 1)]) ||
                           isRight(shadow[static_cast<std::size_t>(b + 1)]))) {
        ++b;
        moved = true;
      }
    }
    emitRun(y, a, b, row, out);
    x = b + 1;
  }
}

void Renderer::emitRun(int y, int a, int b, const ScreenRow& row, std::string& out) {
  ScreenRow& shadow = shadow_[static_cast<std::size_t>(y)];
  const int w = columns_;

  // Blanks of one paper up to the end of the row: erased in one go.
  int eraseAt = b + 1;
  // Erasing to the end reaches the last column, so the run must too. Monochrome is left out
  // because its paper comes from reverse video, not from a background colour that the erase could
  // fill with.
  if (b == w - 1 && caps_.backColourErase && !caps_.eraseToEnd.empty() &&
      caps_.colours != ColourMode::Monochrome) {
    const ScreenCell& last = row[static_cast<std::size_t>(w - 1)];
    if (last == ScreenCell::blank(last.paper)) {
      int k = w - 1;
      while (k > a && row[static_cast<std::size_t>(k - 1)] == last) --k;
      // In a row of 80 columns, blanks from column 70 on make 10 and are erased; from 75 on they
      // make 5 and are written. Otherwise eraseAt stays at b + 1 and the erase below is skipped.
      if (w - k >= kEraseFrom) eraseAt = k;
    }
  }

  for (int x = a; x < eraseAt; ++x) {
    const ScreenCell& c = row[static_cast<std::size_t>(x)];
    if (c.kind == Kind::WideRight || c.kind == Kind::Unknown) continue;
    int width = c.kind == Kind::WideLeft ? 2 : 1;
    // A wide character counts by its second column: in 80 columns, one starting at 78 ends at 78 +
    // 2 - 1 = 79 and touches the corner.
    bool touchesCorner = y == rows_ - 1 && x + width - 1 == w - 1;
    if (!(caps_.bottomRightScrolls && touchesCorner)) {
      const bool explicitly = c.kind == Kind::WideLeft && c.placedExplicitly;
      // Hidden before its style is set, if it moves at all.
      if (!isAt(y, explicitly ? x + 1 : x)) hideForDrawing(out);
      setStyle(c, out);
      if (explicitly) {
        moveTo(y, x + 1, out);
        writeText(" ", out);
        cursor_.reset();
        // The blank was written to the right of this cell, so the cursor has to step back, and it
        // is hidden first if it was still showing.
        moveForDrawing(y, x, out);
        writeText(c.view(), out);
        cursor_.reset();  // one column on or two: the next one moves first
      } else {
        moveTo(y, x, out);
        writeText(c.view(), out);
        if (x + width < w) {
          cursor_ = std::make_pair(y, x + width);
        } else {
          // After the last column a terminal may hold the cursor there or wrap it, so its position
          // is not assumed.
          cursor_.reset();  // at the right margin
        }
      }
    }
    // Recorded even when the corner cell was not written; otherwise drawRow() would find it
    // different on every frame.
    shadow[static_cast<std::size_t>(x)] = c;
    if (width == 2 && x + 1 < w) shadow[static_cast<std::size_t>(x + 1)] = row[static_cast<std::size_t>(x + 1)];
  }
  if (eraseAt <= b) {
    const ScreenCell& blank = row[static_cast<std::size_t>(eraseAt)];
    moveForDrawing(y, eraseAt, out);
    setStyle(blank, out);
    out += caps_.eraseToEnd;
    // Erasing does not move the cursor, so the position noted by the move above still holds.
    for (int x = eraseAt; x < w; ++x) shadow[static_cast<std::size_t>(x)] = blank;
  }
}

void Renderer::placeCursor(bool visible, int column, int row, std::string& out) {
  cursorFollowedText_ = false;
  if (visible && column >= 0 && column < columns_ && row >= 0 && row < rows_) {
    // The move comes before showing, so the cursor does not appear at its old place first. Here
    // the row comes first, while this method takes the column first.
    moveTo(row, column, out);
    if (!cursorShown_.value_or(false)) {
      out += caps_.showCursor;
      cursorShown_ = true;
    }
  } else if (cursorShown_.value_or(true)) {
    out += caps_.hideCursor;
    cursorShown_ = false;
  }
}

}  // namespace quorle::platform
