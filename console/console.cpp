#include "console/console.h"

#include <algorithm>
#include <vector>

#include "console/console_output.h"
#include "platform/key_codes.h"
#include "runtime/encoding.h"
#include "runtime/error_numbers.h"
#include "runtime/failure.h"
#include "runtime/number_text.h"

namespace quorle {

namespace {
constexpr std::uint8_t kBlank = 0x20;
}  // namespace

struct Console::Impl {
  // Every console operation needs its window.
  static void requireWindow(const Console& c) {
    if (!c.window_.isOpen()) raiseError(kErrorNoConsole);
  }

  // Colours are resolved when a cell is drawn, not when it is stored. A plain cell stands on the
  // paper of the last clear, so a background chosen since then does not show behind it; a reversed
  // cell swaps roles and uses the current background for its glyph.
  static platform::Cell asDrawn(const Console& c, const ConsoleCell& cell) {
    platform::Rgb ink = foregroundColour(cell.foreground);
    if (cell.reverse) return platform::Cell{cell.byte, c.backgroundValue_, ink};
    return platform::Cell{cell.byte, ink, c.paperOfLastClear_};
  }

  static ConsoleCell blankCell(const Console& c) {
    return ConsoleCell{kBlank, static_cast<std::uint8_t>(c.foreground_), c.reverse_};
  }

  // Stores bytes in one row from a column with the current colours and
  // draws the first `drawCount` of them.
  static void storeAndDraw(Console& c, int row, int column, std::string_view bytes,
                    std::size_t drawCount) {
    // A row outside the grid or a negative column is ignored without an error.
    if (row < 0 || row >= CellBuffer::kRows || column < 0) return;
    // The min keeps the subtraction from going negative before the cast to unsigned: a column at
    // or past kCells gives room 0, and nothing is stored.
    std::size_t room = static_cast<std::size_t>(CellBuffer::kCells - std::min(column, CellBuffer::kCells));
    bytes = bytes.substr(0, room);
    std::vector<platform::Cell> cells;
    cells.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      ConsoleCell& cell = c.cells_.at(row, column + static_cast<int>(i));
      cell = ConsoleCell{static_cast<std::uint8_t>(bytes[i]),
                         static_cast<std::uint8_t>(c.foreground_), c.reverse_};
      cells.push_back(asDrawn(c, cell));
    }
    // The grid can be wider than the visible screen. Bytes are stored up to kCells but drawn only
    // up to columns_, and no further than the caller's drawCount.
    std::size_t shown = static_cast<std::size_t>(std::max(0, c.columns_ - column));
    std::size_t count = std::min({drawCount, cells.size(), shown});
    if (count > 0) c.window_.drawCells(row, column, std::span(cells.data(), count));
  }

  static std::vector<std::vector<platform::Cell>> picture(const Console& c) {
    std::vector<std::vector<platform::Cell>> rows(static_cast<std::size_t>(c.rows_));
    for (int r = 0; r < c.rows_; ++r) {
      rows[r].reserve(static_cast<std::size_t>(c.columns_));
      for (int col = 0; col < c.columns_; ++col) rows[r].push_back(asDrawn(c, c.cells_.at(r, col)));
    }
    return rows;
  }

  // Rebuilds the window from the grid alone, so a change made to the window without the grid is
  // lost here.
  static void repaint(Console& c) {
    c.window_.clear(c.paperOfLastClear_);
    auto rows = picture(c);
    for (int r = 0; r < c.rows_; ++r) c.window_.drawCells(r, 0, rows[r]);
    showCaret(c);
    c.window_.flush();
  }

  // Tells the window where the caret is while it shows.
  static void showCaret(Console& c) {
    c.window_.setCaret(c.caretShown_ || c.cursorVisible_, c.cursorColumn_, c.cursorRow_);
  }
  // While the caret is hidden its moves are not reported; showCaret sends the position when it is
  // turned on again.
  static void followCaret(Console& c) {
    if (c.caretShown_ || c.cursorVisible_) showCaret(c);
  }

  // The byte at index n - 1 starts a double-byte character, walking the
  // bytes from the first: lead byte, then trail byte.
  static bool endsWithLead(std::string_view bytes, std::size_t n) {
    // The lead-byte test alone is not enough, because a trail byte can have a lead byte's value.
    // For 0x83 0x83 and n = 2 the last byte passes that test, but the character starts at index 0,
    // so the answer is false.
    return n > 0 && isLeadByte(static_cast<unsigned char>(bytes[n - 1])) &&
           previousCharacter(bytes, n) == n - 1;
  }

  // One run of bytes without CR and LF, placed at the cursor with wrapping.
  static void placeRun(Console& c, std::string_view run) {
    if (c.pendingLead_) {
      std::uint8_t lead = *c.pendingLead_;
      c.pendingLead_.reset();
      if (!run.empty() && c.cursorColumn_ == c.pendingColumn_ && c.cursorRow_ == c.pendingRow_) {
        // Back onto the lead byte's cell; at column 0 the lead byte went into
        // the last cell of the row above, which keeps it as it is, undrawn,
        // and the character stands whole at the start of this row.
        if (c.cursorColumn_ > 0) --c.cursorColumn_;
        const char pair[2] = {static_cast<char>(lead), run.front()};
        storeAndDraw(c, c.cursorRow_, c.cursorColumn_, std::string_view(pair, 2), 2);
        c.cursorColumn_ += 2;
        if (c.cursorColumn_ >= c.columns_) c.advanceRow();
        run.remove_prefix(1);
      }
    }

    while (!run.empty()) {
      std::size_t free = static_cast<std::size_t>(c.columns_ - c.cursorColumn_);
      if (run.size() > free) {
        std::size_t take = free;
        std::string part(run.substr(0, take));
        if (endsWithLead(run, take)) {
          // A lead byte never stands in the last column.
          --take;
          part.back() = static_cast<char>(kBlank);
        }
        storeAndDraw(c, c.cursorRow_, c.cursorColumn_, part, part.size());
        run.remove_prefix(take);
        c.advanceRow();
      } else {
        bool held = endsWithLead(run, run.size());
        storeAndDraw(c, c.cursorRow_, c.cursorColumn_, run, held ? run.size() - 1 : run.size());
        c.cursorColumn_ += static_cast<int>(run.size());
        if (c.cursorColumn_ >= c.columns_) c.advanceRow();
        if (held) {
          c.pendingLead_ = static_cast<std::uint8_t>(run.back());
          c.pendingColumn_ = c.cursorColumn_;
          c.pendingRow_ = c.cursorRow_;
        }
        break;
      }
    }
  }

  static void print(Console& c, std::string_view text, PrintSeparator separator) {
    requireWindow(c);
    // The layout depends on the cursor column, so the item must be built before any of it is
    // written.
    std::pmr::string item = makePrintItem(text, separator, c.cursorColumn_, c.printWidth_);
    c.writeConsole(item);
  }
};

// The column count is clamped to the grid, but the row is used as given and must be valid.
// Double-byte characters come out as their raw bytes.
std::string CellBuffer::rowBytes(int row, int columns) const {
  std::string out;
  columns = std::clamp(columns, 0, kCells);
  out.reserve(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) out.push_back(static_cast<char>(rows_[row][c].byte));
  return out;
}

Console::Console(platform::Window& window, RunState& run) : window_(window), run_(run) {}

// --- output ---

void Console::clearScreen(int mode) {
  Impl::requireWindow(*this);
  // Modes 1 to 5 clear the whole screen as 0 does.
  if (mode < 0 || mode > 5) raiseError(kErrorIllegalCall);
  // The cursor goes to the top of the scroll region, which then becomes the
  // whole screen again: (0, 0) either way.
  scrollTop_ = 0;
  // advanceRow takes the bottom row from these two values, so they must describe the full screen
  // again before anything is printed.
  scrollCount_ = rows_;
  cursorColumn_ = 0;
  cursorRow_ = 0;
  // The cell holding the lead byte is about to be blanked; a later trail byte must not be joined
  // to it.
  pendingLead_.reset();
  const ConsoleCell blank = Impl::blankCell(*this);
  // Clears the grid's full height, including rows beyond the visible rows_.
  for (int r = 0; r < CellBuffer::kRows; ++r) std::ranges::fill(cells_.row(r), blank);
  // This is where a background chosen by setColor becomes the paper of plain cells. It must be set
  // before the window is cleared with it.
  paperOfLastClear_ = backgroundValue_;
  window_.clear(paperOfLastClear_);
  Impl::followCaret(*this);
  window_.flush();
}

// Both numbers are checked before either is applied, so a bad one leaves the colours as they were.
// An absent number keeps its current colour, and nothing already on screen is redrawn.
void Console::setColor(std::optional<int> foreground, std::optional<int> background) {
  Impl::requireWindow(*this);
  auto valid = [](const std::optional<int>& n) { return !n || (*n >= 0 && *n <= 15); };
  if (!valid(foreground) || !valid(background)) raiseError(kErrorIllegalCall);
  if (foreground) {
    foreground_ = *foreground;
    // Foregrounds 8 to 15 select reversed drawing: text stored from now on has ink and paper
    // swapped.
    reverse_ = foreground_ >= 8;
    foregroundValue_ = foregroundColour(foreground_);
  }
  if (background) {
    background_ = *background;
    backgroundValue_ = backgroundColour(background_);
  }
}

// All arguments are checked before the first is applied, so an error leaves the cursor where it
// was.
void Console::locate(std::optional<int> column, std::optional<int> row,
                     std::optional<int> cursorFlag) {
  Impl::requireWindow(*this);
  if (column && (*column < 0 || *column >= columns_)) raiseError(kErrorIllegalCall);
  if (row && (*row < 0 || *row >= rows_)) raiseError(kErrorIllegalCall);
  if (cursorFlag && *cursorFlag != 0 && *cursorFlag != 1) raiseError(kErrorIllegalCall);
  if (column) cursorColumn_ = *column;
  if (row) cursorRow_ = *row;
  if (cursorFlag) {
    cursorVisible_ = *cursorFlag == 1;
    // Sent unconditionally, since followCaret would stay silent when the flag has just hidden the
    // caret.
    Impl::showCaret(*this);
  } else {
    Impl::followCaret(*this);
  }
  window_.flush();
}

void Console::beginPrint() { Impl::requireWindow(*this); }

void Console::printText(std::string_view text, PrintSeparator separator) {
  Impl::print(*this, text, separator);
}

void Console::printNumber(float value, PrintSeparator separator) {
  Impl::requireWindow(*this);
  std::string text = formatNumber(static_cast<long double>(value), 6);
  // Added before the layout, so the trailing space counts towards the item's width.
  text.push_back(' ');
  Impl::print(*this, text, separator);
}

void Console::pause(std::int32_t hundredths) {
  Impl::requireWindow(*this);
  if (hundredths < 0 || hundredths > 3276) raiseError(kErrorIllegalCall);
  if (hundredths == 0) return;
  window_.flush();
  const std::uint64_t start = window_.tickMs();
  // Hundredths of a second to milliseconds: 150 becomes 1500.
  const std::uint64_t length = static_cast<std::uint64_t>(hundredths) * 10;
  for (;;) {
    // The remaining time is worked out afresh after each event, so typing or repainting does not
    // lengthen the pause. The check below also keeps the timeout passed to nextEvent above zero.
    std::uint64_t passed = window_.tickMs() - start;
    if (passed >= length) return;
    std::optional<platform::Event> event =
        window_.nextEvent(static_cast<int>(length - passed));
    if (!event) continue;
    if (!handleEvent(*event) || !window_.isOpen()) endProgram();
    // Other keys stay queued for the program to read later; a Break empties the queue before it
    // stops the program.
    if (keys_.peek() == keys::Break) {
      keys_.clear();
      breakStop();
    }
  }
}

void Console::writeConsole(std::string_view bytes) {
  Impl::requireWindow(*this);
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char b = bytes[i];
    if (b != '\r' && b != '\n') continue;
    // Called even for an empty run, which makes a CR or LF drop a pending lead byte.
    Impl::placeRun(*this, bytes.substr(start, i - start));
    if (b == '\r') {
      // CR only returns to column 0, while advanceRow does that and moves down as well. CR LF
      // therefore moves one row, and so does LF alone.
      cursorColumn_ = 0;
    } else {
      advanceRow();
    }
    start = i + 1;
  }
  if (start < bytes.size()) Impl::placeRun(*this, bytes.substr(start));
  Impl::followCaret(*this);
  window_.flush();
}

// --- building blocks ---

bool Console::handleEvent(const platform::Event& event) {
  using platform::EventKind;
  // Only Close yields false; callers take that as the end of the window.
  switch (event.kind) {
    case EventKind::Key:
      if (!keys_.push(event.code)) window_.beep();
      // The break is asked for even when the queue had no room for the key.
      if (event.code == keys::Break) run_.requestBreak();
      return true;
    case EventKind::Close:
      return false;
    case EventKind::Resize:
    case EventKind::Repaint:
      Impl::repaint(*this);
      return true;
    case EventKind::DoubleClick:
      // Lets a double click end the loop in waitForAnyKey without putting a key in the queue.
      waitingForKey_ = false;
      return true;
    case EventKind::HelpKey:
      // Help is offered only by a failure's key wait, which takes the key
      // before it comes here.
      return true;
    case EventKind::CopyText:
      window_.setClipboardText(screenText());
      return true;
    case EventKind::CopyPicture:
      window_.setClipboardPicture(Impl::picture(*this), paperOfLastClear_);
      return true;
  }
  return true;
}

// False means the window is closed; a timeout with the window still open gives true. The flush
// comes first so that the user sees the current screen during the wait.
bool Console::waitAndHandleEvent(std::optional<int> timeoutMs) {
  if (!window_.isOpen()) return false;
  window_.flush();
  std::optional<platform::Event> event = window_.nextEvent(timeoutMs);
  if (!event) return window_.isOpen();
  return handleEvent(*event) && window_.isOpen();
}

// Writes in the current colours without wrapping or moving the cursor; bytes past the end of the
// row are cut off.
void Console::putCells(int row, int column, std::string_view bytes) {
  Impl::requireWindow(*this);
  Impl::storeAndDraw(*this, row, column, bytes, bytes.size());
  window_.flush();
}

// Unlike locate, it neither checks the range nor flushes; both are left to the caller.
void Console::setCursor(int column, int row) {
  cursorColumn_ = column;
  cursorRow_ = row;
  Impl::followCaret(*this);
}

void Console::advanceRow() {
  cursorColumn_ = 0;
  // With scrollTop_ 2 and scrollCount_ 3 the bottom is row 4: rows 3 and 4 move to 2 and 3, row 4
  // is blanked, and rows outside the region stay.
  const int bottom = scrollTop_ + scrollCount_ - 1;
  if (cursorRow_ < bottom) {
    ++cursorRow_;
    return;
  }
  // The region moves up one row: on screen by the window, here by moving
  // the rows; the new bottom row is blank.
  for (int r = scrollTop_; r < bottom; ++r) std::ranges::copy(cells_.row(r + 1), cells_.row(r).begin());
  std::ranges::fill(cells_.row(bottom), Impl::blankCell(*this));
  window_.scrollUp(scrollTop_, scrollCount_, paperOfLastClear_);
  cursorRow_ = bottom;
}

// Independent of the flag set by locate: the caret remains visible while either of them asks for
// it.
void Console::setCaretShown(bool shown) {
  caretShown_ = shown;
  Impl::showCaret(*this);
  window_.flush();
}

// --- run-time hooks ---

bool Console::usable() const { return window_.isOpen(); }

// A timeout of 0 takes only events already waiting. True means none are left, false that the
// window has closed.
bool Console::pumpPendingEvents() {
  while (window_.isOpen()) {
    std::optional<platform::Event> event = window_.nextEvent(0);
    if (!event) return true;
    if (!handleEvent(*event)) return false;
  }
  return false;
}

void Console::waitForAnyKey(std::string_view text, std::optional<int> helpError) {
  if (!window_.isOpen()) endProgram();
  writeConsole(text);
  // Keys typed before the message appeared must not dismiss it.
  keys_.clear();
  Impl::repaint(*this);
  const bool caretWasShown = caretShown_;
  setCaretShown(true);
  window_.setMouseReporting(true);
  // Mouse reporting and the help viewer are the window's own state: they
  // are undone on every way out, the window's closing included.
  struct Undo {
    Console& c;
    ~Undo() {
      c.waitingForKey_ = false;
      c.window_.setMouseReporting(false);
      c.window_.closeHelp();
    }
  } undo{*this};

  waitingForKey_ = true;
  while (keys_.empty() && waitingForKey_) {
    std::optional<platform::Event> event = window_.nextEvent(std::nullopt);
    if (!event) continue;
    // The help key opens the topic and keeps waiting. Without an error number it goes on to
    // handleEvent, which ignores it.
    if (event->kind == platform::EventKind::HelpKey && helpError) {
      if (help_) {
        if (auto topic = help_->helpTopic(*helpError)) window_.showHelp(topic->first, topic->second);
      }
      continue;
    }
    if (!handleEvent(*event) || !window_.isOpen()) endProgram();
  }

  setCaretShown(caretWasShown);
  window_.setMouseReporting(false);
  // The key that ended the wait is discarded, so the program does not read it as input.
  keys_.clear();
  writeConsole("\r\n");
  window_.closeHelp();
}

std::string Console::screenText() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    std::string row = rowBytes(r);
    std::size_t end = row.find_last_not_of(static_cast<char>(kBlank));
    // Blank rows are left out altogether and trailing blanks trimmed, so line numbers in the text
    // need not match screen rows.
    if (end == std::string::npos) continue;
    out.append(row, 0, end + 1);
    out += "\r\n";
  }
  return out;
}

}  // namespace quorle
