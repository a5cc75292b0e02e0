#pragma once
// The window's own pictures over the console: the copy menu (the system
// menu's "コピー" entries) and the help viewer's topic. Both are grids of CP932
// cells the size of the visible screen, empty where the console shows.

#include <cstdint>
#include <string_view>

#include "platform/terminal_screen.h"

namespace quorle::platform {

// The copy menu while it is open.
class CopyMenu {
 public:
  enum class Entry { Text, Picture };
  enum class Outcome {
    Stay,    // the selection may have moved
    Close,   // closed without a choice
    Choose,  // closed with entry() chosen
    Refuse,  // no such key in the menu: beep
  };

  // A key code of the console (Up and Down move the selection, Enter
  // chooses it, Escape closes; the letters of the entries choose them).
  Outcome key(std::uint8_t code);
  Entry entry() const { return selected_; }

 private:
  Entry selected_ = Entry::Text;
};

// The menu drawn at the top-left of a visible area of columns x rows.
CellGrid copyMenuOverlay(int columns, int rows, CopyMenu::Entry selected);

// A help topic in a framed box over the visible area: the title in a bar,
// the text wrapped at the box's width (a double-byte character is never
// split), what does not fit cut off with "...".
CellGrid helpOverlay(int columns, int rows, std::string_view titleCp932,
                     std::string_view textCp932);

}  // namespace quorle::platform
