#include "console/console_output.h"

#include <array>
#include <new>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"

namespace quorle {
namespace {

constexpr int kTabStop = 8;
constexpr int kZoneWidth = 14;

// Foreground codes: bit 0 blue, bit 1 red, bit 2 green, at full intensity.
constexpr std::array<platform::Rgb, 8> kForeground{{
    {0, 0, 0},        // 0 black
    {0, 0, 255},      // 1 blue
    {255, 0, 0},      // 2 red
    {255, 0, 255},    // 3 magenta
    {0, 255, 0},      // 4 green
    {0, 255, 255},    // 5 cyan
    {255, 255, 0},    // 6 yellow
    {255, 255, 255},  // 7 white
}};

// Background n: code n / 2 with the same bits, half intensity for even n and
// full for odd n; code 0 gives black and gray, code 7 silver and white.
constexpr std::array<platform::Rgb, 16> kBackground{{
    {0, 0, 0},        // 0 black
    {128, 128, 128},  // 1 gray
    {0, 0, 128},      // 2 navy
    {0, 0, 255},      // 3 blue
    {128, 0, 0},      // 4 maroon
    {255, 0, 0},      // 5 red
    {128, 0, 128},    // 6 purple
    {255, 0, 255},    // 7 magenta
    {0, 128, 0},      // 8 dark green
    {0, 255, 0},      // 9 green
    {0, 128, 128},    // 10 teal
    {0, 255, 255},    // 11 cyan
    {128, 128, 0},    // 12 olive
    {255, 255, 0},    // 13 yellow
    {192, 192, 192},  // 14 silver
    {255, 255, 255},  // 15 white
}};

// Appends text to out with every TAB turned into blanks up to the next
// multiple of 8, columns counted from startColumn.
void expandTabs(std::string_view text, int startColumn, std::pmr::string& out) {
  long column = startColumn;
  for (char b : text) {
    if (b == '\t') {
      do {
        out.push_back(' ');
        ++column;
      } while (column % kTabStop != 0);
    } else {
      out.push_back(b);
      ++column;
    }
  }
}

}  // namespace

platform::Rgb foregroundColour(int number) { return kForeground[number & 7]; }

platform::Rgb backgroundColour(int number) { return kBackground[number & 15]; }

std::pmr::string makePrintItem(std::string_view text, PrintSeparator separator, int cursorColumn,
                               int printWidth, std::pmr::memory_resource* memory) {
  try {
    std::pmr::string expanded(memory);
    expandTabs(text, cursorColumn, expanded);
    // A text that reaches the end of the line is laid out as it will stand
    // after the line break: its tab stops count from column 0.
    if (cursorColumn != 0 && text.find('\t') != std::string_view::npos &&
        cursorColumn + static_cast<long>(expanded.size()) >= printWidth) {
      expanded.clear();
      expandTabs(text, 0, expanded);
    }
    const long length = static_cast<long>(expanded.size());

    std::pmr::string item(memory);
    item.reserve(expanded.size() + kZoneWidth + 4);
    if (cursorColumn != 0 && cursorColumn + length > printWidth) item += "\r\n";
    item += expanded;

    switch (separator) {
      case PrintSeparator::EndOfLine:
        item += "\r\n";
        break;
      case PrintSeparator::Adjacent:
        break;
      case PrintSeparator::NextZone: {
        // The zone is measured where the text would end on the cursor's row;
        // a text that does not end inside that row (it wrapped, or the
        // line-fit rule moved it down) counts from column 0.
        long column = cursorColumn + length;
        if (column >= printWidth) column = 0;
        long next = (column / kZoneWidth + 1) * kZoneWidth;
        if (printWidth != 0 && printWidth - next < kZoneWidth) {
          item += "\r\n";
        } else {
          item.append(static_cast<std::size_t>(next - column), ' ');
        }
        break;
      }
    }
    return item;
  } catch (const std::bad_alloc&) {
    raiseError(kErrorPrintItemMemory);
  }
}

}  // namespace quorle
