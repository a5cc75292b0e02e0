#pragma once
// The pure rules of console output: the colour tables and the bytes one
// print item hands to writeConsole.

#include <memory_resource>
#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/window.h"

namespace quorle {

// The drawn colour of a foreground number 0..15 (8..15 draw the colour of
// number - 8, in reverse).
platform::Rgb foregroundColour(int number);
// The drawn colour of a background number 0..15.
platform::Rgb backgroundColour(int number);

// The bytes of one print item as they go to writeConsole in one call: the
// text with each TAB expanded to the next multiple of 8 columns, CR LF in
// front when the text does not fit in the rest of the line, the separator
// behind. Raises error 89 when the memory for the copy cannot be had.
std::pmr::string makePrintItem(std::string_view text, PrintSeparator separator, int cursorColumn,
                               int printWidth,
                               std::pmr::memory_resource* memory = std::pmr::get_default_resource());

}  // namespace quorle
