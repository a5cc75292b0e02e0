#include "platform/terminal_view.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/key_codes.h"
#include "platform/terminal_clipboard.h"
#include "runtime/encoding.h"

namespace quorle::platform {
namespace {

constexpr std::size_t kLongestTitle = 128;

}  // namespace

TerminalView::TerminalView(std::string_view codeset, const TerminalDescription& description)
    : text_(codeset),
      renderer_(description.capabilities),
      titleStart_(description.titleStart),
      titleEnd_(description.titleEnd),
      bellSound_(description.bellSound.empty() ? std::string("\a") : description.bellSound) {
  // Sizes the view, the renderer and the row buffer from the terminal size members' initial
  // values; resize() does it again once a size is given.
  layout();
}

void TerminalView::resize(int columns, int rows, std::string& out) {
  terminalColumns_ = columns;
  terminalRows_ = rows;
  // Before clear(), so that the renderer already has the new size. The rows themselves follow at
  // the next render, as layout() marks everything dirty.
  layout();
  renderer_.clear(out);
}

// The order matters: follow() and the overlays use the view's size, so that is set first. row_ is
// as wide as the terminal, not the view, because composeRow() also blanks the columns beside the
// grid.
void TerminalView::layout() {
  view_.columns = std::min(Window::kColumns, terminalColumns_);
  view_.rows = std::min(Window::kRows, terminalRows_);
  renderer_.resize(terminalColumns_, terminalRows_);
  row_.assign(static_cast<std::size_t>(terminalColumns_), ScreenCell{});
  follow();
  rebuildOverlays();
  everythingDirty_ = true;
}

// Moves the part shown to hold the caret, or the end of the last output
// while the caret is hidden. Across, it shows as much of that row's text as
// fits with it (from column 0 when the text before the caret fits), else it
// stays as near as it can to where it was; down, it moves only as far as it
// must.
void TerminalView::follow() {
  int fx = caretVisible_ ? caretColumn_ : outputColumn_;
  int fy = caretVisible_ ? caretRow_ : outputRow_;
  int x = across(fx, fy);
  int y = view_.y;
  // With 10 rows shown from row 0 and the focus on row 12, y becomes 3 and rows 3 to 12 show. The
  // clamp also pulls the view back when it has grown past the grid's last row.
  if (fy < y) y = fy;
  if (fy >= y + view_.rows) y = fy - view_.rows + 1;
  y = std::clamp(y, 0, Window::kRows - view_.rows);
  // After a move each terminal row shows other cells, so the grid's own dirty marks are not
  // enough.
  if (x != view_.x || y != view_.y) {
    view_.x = x;
    view_.y = y;
    everythingDirty_ = true;
  }
}

int TerminalView::across(int focusColumn, int row) const {
  const int shown = view_.columns;
  // The origins from first to last are those that keep the focus in view. In an 80-column grid
  // with 40 shown and the focus at 50, they run from 11 to 40.
  const int first = std::clamp(focusColumn - shown + 1, 0, Window::kColumns - shown);
  const int last = std::clamp(focusColumn, first, Window::kColumns - shown);
  if (first == last) return first;  // the whole width, or the focus at an end
  // The row's text: every cell but blanks.
  std::array<int, Window::kColumns + 1> before{};  // text cells left of each column
  // Running counts, so that the text in a candidate view is one subtraction. Only a single-byte
  // space is blank; cells of other roles count as text.
  for (int c = 0; c < Window::kColumns; ++c) {
    const GridCell& g = grid_.at(row, c);
    bool blank = g.role == GridCell::Role::Single && g.byte == 0x20;
    before[static_cast<std::size_t>(c + 1)] = before[static_cast<std::size_t>(c)] + (blank ? 0 : 1);
  }
  auto textShown = [&](int origin) {
    return before[static_cast<std::size_t>(origin + shown)] - before[static_cast<std::size_t>(origin)];
  };
  // Starts from the old origin and leaves it only for more text, or for as much text nearer to it,
  // so that the view does not slide about without gain.
  int best = std::clamp(view_.x, first, last);
  for (int origin = first; origin <= last; ++origin) {
    int more = textShown(origin) - textShown(best);
    if (more > 0 || (more == 0 && std::abs(origin - view_.x) < std::abs(best - view_.x))) {
      best = origin;
    }
  }
  return best;
}

// The overlays are laid out for the view's size and the menu's current entry, so this must run
// after either changes. It does not mark the picture dirty.
void TerminalView::rebuildOverlays() {
  if (helpShown_) helpGrid_ = helpOverlay(view_.columns, view_.rows, helpTitle_, helpText_);
  if (menuShown_) menuGrid_ = copyMenuOverlay(view_.columns, view_.rows, menu_.entry());
}

// --- the picture -----------------------------------------------------------------

void TerminalView::drawCells(int row, int column, std::span<const Cell> cells) {
  grid_.draw(row, column, cells);
  // A whole row from its start is a repaint, not output at the cursor.
  bool wholeRow = column == 0 && static_cast<int>(cells.size()) >= Window::kColumns;
  if (!wholeRow && row >= 0 && row < Window::kRows) {
    outputRow_ = row;
    // Where the text ended, for follow() to keep in view while the caret is hidden. Text that
    // fills the row to its end leaves this on the last column.
    outputColumn_ = std::clamp(column + static_cast<int>(cells.size()), 0, Window::kColumns - 1);
  }
}

void TerminalView::scrollUp(int top, int count, Rgb paper) {
  if (top < 0 || count <= 0 || top + count > Window::kRows) return;
  grid_.scrollUp(top, count, paper);
  // Sent as the terminal's own scrolling at the next render.
  if (!scrolls_.empty() && scrolls_.back().top == top && scrolls_.back().count == count) {
    // Three equal scrolls in a row become one entry with times 3. Only the latest entry is
    // compared, since scrolls of different regions must keep their order.
    ++scrolls_.back().times;
  } else {
    scrolls_.push_back(PendingScroll{top, count, 1});
  }
}

void TerminalView::clear(Rgb paper) {
  grid_.fill(paper);
  background_ = paper;
  // The whole picture is redrawn after this, so scrolling the old one first would be wasted.
  // background_ also colours the terminal's area outside the grid.
  scrolls_.clear();
  everythingDirty_ = true;
}

void TerminalView::setCaret(bool visible, int column, int row) {
  caretVisible_ = visible;
  caretColumn_ = std::clamp(column, 0, Window::kColumns - 1);
  caretRow_ = std::clamp(row, 0, Window::kRows - 1);
}

void TerminalView::composeRow(int y) {
  ScreenRow& row = row_;
  // Blanks first, then the grid, the help and the menu, each over the one before. Rows below the
  // view stay blank.
  std::fill(row.begin(), row.end(), ScreenCell::blank(background_));
  if (y >= view_.rows) return;
  gridToScreen(grid_, view_.y + y, view_.x, view_.columns, text_, row.data());
  if (helpShown_) overlayScreen(helpGrid_, y, text_, row);
  if (menuShown_) overlayScreen(menuGrid_, y, text_, row);
}

// The cells of the grid that changed since the row was last drawn, when
// they are fewer than the whole row; the row's other cells are as the
// terminal shows them, so the row is what the terminal shows, with them.
bool TerminalView::drawChangedCells(int y, std::string& out) {
  const int gridRow = view_.y + y;
  auto [first, last] = grid_.dirtySpan(gridRow);
  if (first == 0 && last == Window::kColumns - 1) return false;
  const int shownEnd = view_.x + view_.columns - 1;  // the last grid column shown
  first = std::max(first, view_.x);
  last = std::min(last, shownEnd);
  if (first > last) return true;  // nothing shown changed
  // Whole characters: from a cell that is no second half, to one that is no
  // first half, so that each is composed as with the whole row.
  if (first > view_.x && grid_.at(gridRow, first).role == GridCell::Role::Trail) --first;
  if (last < shownEnd && grid_.at(gridRow, last).role == GridCell::Role::Lead) ++last;
  row_ = renderer_.shown(y);
  const int a = first - view_.x, b = last - view_.x;
  gridToScreen(grid_, gridRow, first, last - first + 1, text_, row_.data() + a);
  renderer_.drawRow(y, row_, a, b, out);
  return true;
}

void TerminalView::renderPicture(std::string& out) {
  if (!everythingDirty_ && !helpShown_ && !menuShown_) {
    for (const PendingScroll& s : scrolls_) {
      int a = std::max(s.top, view_.y) - view_.y;
      int b = std::min(s.top + s.count - 1, view_.y + view_.rows - 1) - view_.y;
      if (b > a) renderer_.scrollUp(a, b, s.times, out);
    }
  }
  scrolls_.clear();
  follow();
  for (int y = 0; y < terminalRows_; ++y) {
    bool changed = everythingDirty_ || (y < view_.rows && grid_.dirty(view_.y + y));
    if (!changed) continue;
    // A few cells drawn on a row that is shown as it was (a key's echo):
    // only those cells composed and compared.
    if (!everythingDirty_ && !helpShown_ && !menuShown_ && drawChangedCells(y, out)) continue;
    composeRow(y);
    renderer_.drawRow(y, row_, out);
  }
  grid_.clearDirty();
  everythingDirty_ = false;
}

// Goes by the view's position, so it must be asked after renderPicture(), which may move the view.
// The menu hides the caret; the help does not.
bool TerminalView::caretShown() const {
  return caretVisible_ && !menuShown_ && caretColumn_ >= view_.x &&
         caretColumn_ < view_.x + view_.columns && caretRow_ >= view_.y &&
         caretRow_ < view_.y + view_.rows;
}

void TerminalView::render(std::string& out) {
  renderPicture(out);
  renderer_.placeCursor(caretShown(), caretColumn_ - view_.x, caretRow_ - view_.y, out);
}

void TerminalView::flush(std::string& out) {
  renderPicture(out);
  const bool shown = caretShown();
  // Saves placing the cursor when the renderer reports that it followed the text. A caret that
  // must be hidden still goes through placeCursor().
  if (shown && renderer_.cursorFollowedText()) return;
  renderer_.placeCursor(shown, caretColumn_ - view_.x, caretRow_ - view_.y, out);
}

// --- sent at once ----------------------------------------------------------------

void TerminalView::beep(std::uint64_t nowMs, std::string& out) {
  // The gap runs from the last bell that sounded; the ones dropped here do not extend it.
  if (lastBellMs_ && nowMs < *lastBellMs_ + kBellGapMs) return;
  lastBellMs_ = nowMs;
  out += bellSound_;
}

void TerminalView::setTitle(std::string_view cp932, std::string& out) {
  if (titleStart_.empty()) return;
  std::size_t keep = 0;
  // Cuts between characters, so the limit may be passed by a byte: a two-byte character starting
  // at byte 127 is kept whole and makes 129. Control bytes turn into "?" in sanitised(), so a BEL
  // in the text cannot end the title early.
  while (keep < cp932.size() && keep < kLongestTitle) {
    keep += characterLength(cp932, keep);
  }
  out += titleStart_ + text_.sanitised(cp932.substr(0, keep)) + titleEnd_;
}

void TerminalView::setClipboardText(std::string_view cp932, std::string& out) {
  out += clipboardSequence(clipboardText(cp932));
}

void TerminalView::setClipboardPicture(const std::vector<std::vector<Cell>>& rows,
                                       Rgb background, std::string& out) {
  out += clipboardSequence(svgPicture(rows, background));
}

void TerminalView::setMouseReporting(bool on, std::string& out) {
  // Sent only on a change. input() reads the same flag and drops double clicks while reporting is
  // off.
  if (mouse_ == on) return;
  mouse_ = on;
  out += on ? kMouseOn : kMouseOff;
}

void TerminalView::showHelp(std::string_view titleCp932, std::string_view textCp932,
                            std::string& out) {
  helpShown_ = true;
  // Kept as copies because a resize lays the help out again from them.
  helpTitle_ = std::string(titleCp932);
  helpText_ = std::string(textCp932);
  rebuildOverlays();
  everythingDirty_ = true;
  render(out);
}

void TerminalView::closeHelp(std::string& out) {
  if (!helpShown_) return;
  helpShown_ = false;
  everythingDirty_ = true;
  render(out);
}

// --- input -----------------------------------------------------------------------

std::optional<Event> TerminalView::input(const DecodedInput& input, std::uint64_t nowMs,
                                         std::string& out) {
  // An empty result means that the input was dealt with here or dropped, and the program sees
  // nothing of it.
  switch (input.kind) {
    case DecodedInput::Kind::Key:
      if (menuShown_) return menuKey(input.code, nowMs, out);
      return Event{EventKind::Key, input.code};
    case DecodedInput::Kind::Help:
      if (!menuShown_) return Event{EventKind::HelpKey};
      return std::nullopt;
    case DecodedInput::Kind::Menu:
      // Writes no output; the menu appears or goes at the next render.
      setMenu(!menuShown_);
      return std::nullopt;
    case DecodedInput::Kind::Refused:
      beep(nowMs, out);
      return std::nullopt;
    case DecodedInput::Kind::DoubleClick:
      if (mouse_ && !menuShown_) return Event{EventKind::DoubleClick};
      return std::nullopt;
  }
  return std::nullopt;
}

// Each opening starts with a new CopyMenu. Closing leaves menu_ as it is, and menuKey() depends on
// that: it reads the chosen entry after the menu is closed.
void TerminalView::setMenu(bool show) {
  menuShown_ = show;
  if (show) {
    menu_ = CopyMenu{};
    rebuildOverlays();
  }
  everythingDirty_ = true;
}

std::optional<Event> TerminalView::menuKey(std::uint8_t code, std::uint64_t nowMs,
                                           std::string& out) {
  if (code == keys::Break) {
    // The break key always reaches the program.
    setMenu(false);
    return Event{EventKind::Key, code};
  }
  switch (menu_.key(code)) {
    case CopyMenu::Outcome::Stay:
      // The key may have moved the selection, which is drawn into menuGrid_.
      rebuildOverlays();
      everythingDirty_ = true;
      break;
    case CopyMenu::Outcome::Close:
      setMenu(false);
      break;
    case CopyMenu::Outcome::Choose:
      setMenu(false);
      return Event{menu_.entry() == CopyMenu::Entry::Text ? EventKind::CopyText
                                                          : EventKind::CopyPicture};
    case CopyMenu::Outcome::Refuse:
      beep(nowMs, out);
      break;
  }
  return std::nullopt;
}

}  // namespace quorle::platform
