#pragma once
// The one-line editor behind input: takes key codes from the console's key
// queue, keeps the entry (CP932 bytes, whole characters only), echoes it
// from the start cell with the wrapping of console output, and returns it
// when Enter is pressed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorle {

class Console;

class LineEditor {
 public:
  static constexpr int kMaxLength = 255;

  explicit LineEditor(Console& console);

  // Reads one line of at most `limit` bytes (fewer when the scroll region
  // could not show them). Ctrl+C and Ctrl+X make the break stop; a closed
  // window ends the program.
  std::string read(int limit = kMaxLength);
  // The entry as it stands (whole characters only).
  const std::string& entry() const { return entry_; }

 private:
  enum class Part : std::uint8_t { Single, Lead, Trail };
  struct EchoCell {
    std::uint8_t byte = 0x20;
    Part part = Part::Single;
    friend bool operator==(const EchoCell&, const EchoCell&) = default;
  };

  // The next key code, waiting for the window while the queue is empty.
  std::uint8_t nextCode();
  // Acts on a control code; true when it finishes the line.
  bool control(std::uint8_t code);
  void typeCharacter(std::string_view character);
  void beep();

  // Lays the entry out from the start cell, scrolls the region when it
  // grows past the bottom row, draws the cells that changed and puts the
  // cursor at the cursor offset's cell.
  void refresh();
  void placeCursor(std::size_t offset);

  Console& console_;
  std::string entry_;
  std::size_t cursor_ = 0;
  bool insertMode_ = true;
  std::optional<std::uint8_t> pendingLead_;
  std::size_t limit_ = kMaxLength;
  int startColumn_ = 0;
  int startRow_ = 0;
  // What the entry shows, cell by cell from the start cell; cells an
  // erased entry left blank stay in it as blanks.
  std::vector<EchoCell> shown_;
  // For each offset of the entry (and its end), the cell it is shown in, as
  // a linear index from column 0 of the start row.
  std::vector<int> cellOf_;
};

}  // namespace quorle
