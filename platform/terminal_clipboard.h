#pragma once
// The copy menu's results on the terminal's clipboard channel (OSC 52):
// the screen text as UTF-8 with CR LF, and a picture of the window as an
// SVG document.

#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

namespace quorle::platform {

std::string base64(std::string_view bytes);

// The sequence that puts `data` on the terminal's clipboard.
std::string clipboardSequence(std::string_view data);

// The copy text (CP932 rows ending in CR LF) as UTF-8. Line ends stay CR LF;
// bytes that are no character, and control bytes, become U+FFFD, so a
// paste elsewhere never carries a control sequence.
std::string clipboardText(std::string_view cp932);

// A picture of the window: the background, each cell's paper and its
// character in its ink, one cell 10 x 20 pixels, a double-byte character
// two cells wide. Characters that cannot be shown appear as the screen's
// placeholder, a '?' in reversed colours.
std::string svgPicture(const std::vector<std::vector<Cell>>& rows, Rgb background);

}  // namespace quorle::platform
