#include "console/line_editor.h"

#include <algorithm>
#include <new>

#include "console/console.h"
#include "platform/key_codes.h"
#include "runtime/encoding.h"
#include "runtime/error_numbers.h"
#include "runtime/failure.h"

namespace quorle {

namespace {

// Puts the caret back as it was before the line, on every way out.
class CaretRestore {
 public:
  explicit CaretRestore(Console& console) : console_(console), before_(console.caretShown()) {}
  ~CaretRestore() {
    if (!done_) {
      try {
        console_.setCaretShown(before_);
      } catch (...) {  // the window may be gone already
      }
    }
  }
  void now() {
    done_ = true;
    console_.setCaretShown(before_);
  }
  CaretRestore(const CaretRestore&) = delete;
  CaretRestore& operator=(const CaretRestore&) = delete;

 private:
  Console& console_;
  bool before_;
  bool done_ = false;
};

}  // namespace

LineEditor::LineEditor(Console& console) : console_(console) {}

std::string LineEditor::read(int limit) {
  try {
    entry_.reserve(kMaxLength + 1);
    shown_.reserve(2 * kMaxLength);
    cellOf_.reserve(kMaxLength + 1);
  } catch (const std::bad_alloc&) {
    raiseError(kErrorOutOfMemory);
  }
  entry_.clear();
  shown_.clear();
  cursor_ = 0;
  insertMode_ = true;
  pendingLead_.reset();
  startColumn_ = console_.cursorColumn();
  startRow_ = console_.cursorRow();
  // The entry must fit in the scroll region from its start cell.
  const int room = console_.columns() * console_.scrollRows() - startColumn_;
  limit_ = static_cast<std::size_t>(std::clamp(std::min(limit, room), 0, kMaxLength));

  CaretRestore caret(console_);
  console_.setCaretShown(true);
  refresh();

  for (;;) {
    const std::uint8_t code = nextCode();
    if (code < keys::FirstTyped) {
      if (control(code)) break;
      continue;
    }
    if (pendingLead_) {
      const char character[2] = {static_cast<char>(*pendingLead_), static_cast<char>(code)};
      pendingLead_.reset();
      typeCharacter(std::string_view(character, 2));
    } else if (isLeadByte(code)) {
      pendingLead_ = code;  // waits for its trail byte
    } else {
      const char character = static_cast<char>(code);
      typeCharacter(std::string_view(&character, 1));
    }
  }

  caret.now();
  placeCursor(entry_.size());
  console_.writeConsole("\r\n");
  console_.keys().clear();  // keys typed ahead of the finish are dropped
  return entry_;
}

std::uint8_t LineEditor::nextCode() {
  for (;;) {
    if (auto code = console_.keys().pop()) return *code;
    if (!console_.waitAndHandleEvent(std::nullopt)) endProgram();
  }
}

bool LineEditor::control(std::uint8_t code) {
  switch (code) {
    case keys::Enter:
      return true;
    case keys::Break:
      breakStop();
    case keys::CtrlX:  // to the end of the entry, a line end, the break
      cursor_ = entry_.size();
      placeCursor(cursor_);
      console_.writeConsole("\r\n");
      breakStop();
    case keys::Backspace:
      if (cursor_ == 0) return false;
      cursor_ = previousCharacter(entry_, cursor_);
      entry_.erase(cursor_, characterLength(entry_, cursor_));
      break;
    case keys::Delete:
      if (cursor_ == entry_.size()) return false;
      entry_.erase(cursor_, characterLength(entry_, cursor_));
      break;
    case keys::Left:
      if (cursor_ > 0) cursor_ = previousCharacter(entry_, cursor_);
      break;
    case keys::Right:
      if (cursor_ < entry_.size()) cursor_ += characterLength(entry_, cursor_);
      break;
    case keys::Home:
      cursor_ = 0;
      break;
    case keys::Clear:  // erases the whole entry
      entry_.clear();
      cursor_ = 0;
      break;
    case keys::CtrlE:  // erases from the cursor to the end
      entry_.resize(cursor_);
      break;
    case keys::Insert:
      insertMode_ = !insertMode_;
      return false;
    default:
      return false;  // every other control code, Up and Down included
  }
  refresh();
  return false;
}

void LineEditor::typeCharacter(std::string_view character) {
  const std::size_t n = character.size();
  const std::size_t length = entry_.size();

  if (insertMode_ || cursor_ == length) {
    if (length + n > limit_) return beep();
    entry_.insert(cursor_, character);
  } else {
    const std::size_t under = characterLength(entry_, cursor_);
    if (n == 1 && under == 2) {
      // A single byte over a double-byte character: the byte and a blank.
      entry_.replace(cursor_, 2, std::string(character) + ' ');
    } else if (n == 2 && under == 1) {
      if (cursor_ + 1 == length) {
        // Over the last byte: the entry grows by one.
        if (length + 1 > limit_) return beep();
        entry_.replace(cursor_, 1, character);
      } else if (characterLength(entry_, cursor_ + 1) == 2) {
        // Over a single byte followed by a double-byte character: the three
        // bytes become the character and a blank.
        entry_.replace(cursor_, 3, std::string(character) + ' ');
      } else {
        entry_.replace(cursor_, 2, character);
      }
    } else {
      entry_.replace(cursor_, n, character);
    }
  }
  cursor_ += n;
  refresh();
}

void LineEditor::beep() { console_.beep(); }

void LineEditor::refresh() {
  const int columns = console_.columns();

  // Lay the entry out as console output flows: a double-byte character
  // never straddles the right edge, the last column stays blank instead.
  std::vector<EchoCell> cells;
  cellOf_.assign(entry_.size() + 1, -1);
  int cell = startColumn_;
  for (std::size_t offset = 0; offset < entry_.size();) {
    const std::size_t size = characterLength(entry_, offset);
    if (size == 2 && cell % columns == columns - 1) {
      cells.push_back(EchoCell{});
      ++cell;
    }
    cellOf_[offset] = cell;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(entry_[offset + i]); };
    if (size == 2) {
      cells.push_back(EchoCell{byte(0), Part::Lead});
      cells.push_back(EchoCell{byte(1), Part::Trail});
    } else {
      cells.push_back(EchoCell{byte(0), Part::Single});
    }
    cell += static_cast<int>(size);
    offset += size;
  }
  cellOf_[entry_.size()] = cell;

  // The cell after the entry must be on screen: scroll the region and move
  // the start row up with it.
  const int bottom = console_.scrollTop() + console_.scrollRows() - 1;
  while (startRow_ + cell / columns > bottom && startRow_ > console_.scrollTop()) {
    console_.setCursor(0, bottom);
    console_.advanceRow();
    --startRow_;
  }

  // Compare with what is shown. Cells past what the entry ever showed are
  // unknown (they may hold older output) and are drawn; cells the entry
  // no longer covers are blanked.
  const std::size_t span = std::max(cells.size(), shown_.size());
  std::size_t first = span, last = 0;
  for (std::size_t i = 0; i < span; ++i) {
    const EchoCell now = i < cells.size() ? cells[i] : EchoCell{};
    if (i >= shown_.size() || shown_[i] != now) {
      if (first == span) first = i;
      last = i;
    }
  }
  if (first < span) {
    const auto at = [&](std::size_t i) { return i < cells.size() ? cells[i] : EchoCell{}; };
    if (at(first).part == Part::Trail) --first;  // a character is drawn whole
    if (at(last).part == Part::Lead) ++last;
    std::string run;
    for (std::size_t i = first; i <= last;) {
      const int linear = startColumn_ + static_cast<int>(i);
      const int row = startRow_ + linear / columns;
      const int column = linear % columns;
      const std::size_t rowEnd =
          std::min<std::size_t>(last + 1, i + static_cast<std::size_t>(columns - column));
      run.clear();
      for (std::size_t j = i; j < rowEnd; ++j) run.push_back(static_cast<char>(at(j).byte));
      if (row >= 0 && row < Console::kRows) console_.putCells(row, column, run);
      i = rowEnd;
    }
  }
  if (cells.size() < shown_.size()) cells.resize(shown_.size());
  shown_ = std::move(cells);

  placeCursor(cursor_);
}

void LineEditor::placeCursor(std::size_t offset) {
  const int columns = console_.columns();
  const int cell = cellOf_[offset];
  console_.setCursor(cell % columns, startRow_ + cell / columns);
}

}  // namespace quorle
