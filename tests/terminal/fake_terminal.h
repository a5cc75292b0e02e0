/*
 * Replays the bytes a renderer sends into a grid of cells that a test can read back. ansi()
 * supplies the sequences and FakeTerminal parses those same forms, so a change to one needs the
 * other. feed() splits its input into escape sequences, line feeds and UTF-8 characters, which all
 * work on a shared cursor, scroll region and current paper colour. Ink, underline and reverse are
 * accepted but not recorded, so tests can ask only about text, paper and cursor.
 */
#pragma once
// A small terminal for the tests of what the window sends: ANSI forms of
// the renderer's sequences (as a terminfo entry would give them), and a
// screen that takes them. Anything else it is sent is a test failure: no
// control byte may reach the terminal as text.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal_colour.h"
#include "platform/terminal_screen.h"
#include "platform/terminal_text.h"
#include "platform/window.h"

namespace quorle::test {

using platform::ColourMode;
using platform::Rgb;
using platform::TerminalCapabilities;

// A format with one number ignores b. The longest form used here, with two 11-character ints,
// still fits in the buffer.
inline std::string sequence(const char* format, int a, int b = 0) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

// ANSI forms of what the renderer sends, as a terminfo entry would give.
inline TerminalCapabilities ansi(ColourMode colours = ColourMode::Direct) {
  TerminalCapabilities c;
  // The renderer counts rows and columns from 0 and ANSI from 1: (0, 0) becomes "1;1". The scroll
  // region is shifted likewise, and its bottom row belongs to it.
  c.moveTo = [](int r, int col) { return sequence("\x1B[%d;%dH", r + 1, col + 1); };
  c.setScrollRegion = [](int t, int b) { return sequence("\x1B[%d;%dr", t + 1, b + 1); };
  c.scrollForward = "\n";
  c.resetAttributes = "\x1B[0m";
  c.setInk = [](int i) { return sequence("\x1B[38;5;%dm", i); };
  c.setPaper = [](int i) { return sequence("\x1B[48;5;%dm", i); };
  c.reverse = "\x1B[7m";
  c.underline = "\x1B[4m";
  c.hideCursor = "\x1B[?25l";
  c.showCursor = "\x1B[?25h";
  c.clearScreen = "\x1B[H\x1B[2J";
  c.eraseToEnd = "\x1B[K";
  // Tells the renderer that erased cells take the current paper, which escape() and lineFeed()
  // carry out with paper_.
  c.backColourErase = true;
  c.colours = colours;
  return c;
}

// What was sent, less its escape sequences: the text written.
inline std::string withoutSequences(std::string_view out) {
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\x1B') {
      text.push_back(out[i]);
      continue;
    }
    // Ends on the final byte, one in 0x40 to 0x7E, and the loop's own step then passes it. In "a",
    // ESC, "[1mb" the index goes from 1 to 4, and "ab" is left. Line feeds stay in the text.
    ++i;  // '['
    while (i + 1 < out.size() && !(out[i + 1] >= 0x40 && out[i + 1] <= 0x7E)) ++i;
    ++i;
  }
  return text;
}

// The terminal: the sequences above, auto margins off, and a choice of width
// for the ambiguous-width characters.
class FakeTerminal {
 public:
  struct Cell {
    std::string text = " ";
    // True for the right half of a two-column character; its text is empty, so readers skip it.
    bool continuation = false;
    Rgb paper;
  };

  FakeTerminal(int columns, int rows, bool ambiguousWide, bool wrapScrolls = false)
      : columns_(columns), rows_(rows), ambiguousWide_(ambiguousWide), wrapScrolls_(wrapScrolls),
        cells_(static_cast<std::size_t>(rows), std::vector<Cell>(static_cast<std::size_t>(columns))),
        bottom_(rows - 1) {}

  // No partial input is kept between calls: each call must end on a whole sequence and a whole
  // character. Cursor, colours and region do carry over.
  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = escape(bytes, i);
      } else if (b == '\n') {
        lineFeed();
        ++i;
      } else if (b < 0x20 || b == 0x7F) {
        ADD_FAILURE() << "control byte " << int(b) << " sent as text";
        ++i;
      } else {
        // The lead byte gives the length: 0xE3, which starts あ, means three bytes.
        std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        glyph(bytes.substr(i, length));
        i += length;
      }
    }
  }

  int columns() const { return columns_; }
  int rows() const { return rows_; }

  // The characters as (column, text), blanks left out: where each starts.
  std::vector<std::pair<int, std::string>> glyphs(int row) const {
    std::vector<std::pair<int, std::string>> out;
    for (int x = 0; x < columns_; ++x) {
      const Cell& c = cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)];
      if (!c.continuation && c.text != " ") out.emplace_back(x, c.text);
    }
    return out;
  }
  // The row as the user reads it: every character once, blanks included.
  std::string text(int row) const {
    std::string out;
    for (const Cell& c : cells_[static_cast<std::size_t>(row)]) {
      if (!c.continuation) out += c.text;
    }
    return out;
  }
  Rgb paper(int row, int column) const {
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)].paper;
  }
  int scrolled() const { return scrolled_; }
  bool wroteBottomRight() const { return wroteBottomRight_; }
  bool cursorShown() const { return cursorShown_; }
  // The cursor as (column, row).
  std::pair<int, int> cursor() const { return {x_, y_}; }

 private:
  // Takes one sequence starting at the ESC at i and returns the index of the first byte after it.
  std::size_t escape(std::string_view bytes, std::size_t i) {
    if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
      ADD_FAILURE() << "unknown escape sequence";
      return i + 1;
    }
    std::size_t j = i + 2;
    bool priv = j < bytes.size() && bytes[j] == '?';
    if (priv) ++j;
    // Starting with one zero makes a missing number read as 0, so a bare "m" is a reset; "48;5;7"
    // gives 48, 5, 7.
    std::vector<int> p(1, 0);
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
      if (bytes[j] == ';') {
        p.push_back(0);
      } else {
        p.back() = p.back() * 10 + (bytes[j] - '0');
      }
      ++j;
    }
    if (j >= bytes.size()) {
      ADD_FAILURE() << "cut escape sequence";
      return j;
    }
    char f = bytes[j];
    if (priv) {
      if ((f == 'l' || f == 'h') && p[0] == 25) {
        cursorShown_ = f == 'h';
      } else {
        ADD_FAILURE() << "unknown private mode";
      }
    } else if (f == 'H') {
      // A missing or zero number counts as 1, so a bare "H" goes to the top left.
      y_ = std::max(1, p[0]) - 1;
      x_ = std::max(1, p.size() > 1 ? p[1] : 1) - 1;
    } else if (f == 'r') {
      top_ = p[0] - 1;
      bottom_ = p[1] - 1;
      // Setting the region also moves the cursor home, as on a real terminal, so the renderer has
      // to position it again afterwards.
      x_ = y_ = 0;
    } else if (f == 'm') {
      sgr(p);
    } else if (f == 'K') {
      for (int x = x_; x < columns_; ++x) at(y_, x) = Cell{" ", false, paper_};
    } else if (f == 'J' && p[0] == 2) {
      // Leaves the cursor where it is; clearScreen homes it with its own "H" first.
      for (auto& row : cells_) for (Cell& c : row) c = Cell{" ", false, paper_};
    } else {
      ADD_FAILURE() << "unknown sequence ending in " << f;
    }
    return j + 1;
  }

  // Colour forms take several numbers, and k has to jump over them: for 48, 2, 1, 2, 3 it moves on
  // by 4, or the 1 would be reported as an unknown attribute.
  void sgr(const std::vector<int>& p) {
    for (std::size_t k = 0; k < p.size(); ++k) {
      if (p[k] == 0) {
        paper_ = Rgb{};
      } else if (p[k] == 48 && k + 4 < p.size() && p[k + 1] == 2) {
        paper_ = Rgb{static_cast<std::uint8_t>(p[k + 2]), static_cast<std::uint8_t>(p[k + 3]),
                     static_cast<std::uint8_t>(p[k + 4])};
        k += 4;
      } else if (p[k] == 38 && k + 4 < p.size() && p[k + 1] == 2) {
        k += 4;
      } else if ((p[k] == 38 || p[k] == 48) && k + 2 < p.size() && p[k + 1] == 5) {
        // Stored as RGB, so paper() answers alike for indexed and direct colour.
        if (p[k] == 48) paper_ = platform::paletteColour(ColourMode::Palette256, p[k + 2]);
        k += 2;
      } else if (p[k] != 7 && p[k] != 4) {
        ADD_FAILURE() << "unknown attribute " << p[k];
      }
    }
  }

  // Scrolls only when the cursor is on the region's last row: with region 2 to 5, rows 3 to 5 move
  // up one, old row 2 is lost and row 5 is blanked. Elsewhere the cursor goes down, stopping at
  // the last screen row. The column never changes.
  void lineFeed() {
    if (y_ == bottom_) {
      for (int r = top_; r < bottom_; ++r) cells_[static_cast<std::size_t>(r)] = cells_[static_cast<std::size_t>(r + 1)];
      for (Cell& c : cells_[static_cast<std::size_t>(bottom_)]) c = Cell{" ", false, paper_};
      ++scrolled_;
    } else if (y_ < rows_ - 1) {
      ++y_;
    }
  }

  int width(std::string_view utf8) const {
    char32_t cp = 0;
    auto b0 = static_cast<unsigned char>(utf8[0]);
    if (utf8.size() == 1) return 1;
    // Strips the length marks from the lead byte, then adds six bits per following byte: E3 81 82
    // gives 0x3042.
    cp = utf8.size() == 2 ? (b0 & 0x1F) : utf8.size() == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < utf8.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[k]) & 0x3F);
    if (platform::isEastAsianWide(cp)) return 2;
    // On an ambiguous-wide terminal whatever lies above U+00FF takes two columns, except halfwidth
    // katakana and its punctuation.
    if (cp > 0xFF && !(cp >= 0xFF61 && cp <= 0xFF9F) && ambiguousWide_) return 2;
    return 1;
  }

  Cell& at(int r, int c) { return cells_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]; }

  void glyph(std::string_view text) {
    int w = width(text);
    if (x_ + w > columns_) {
      ADD_FAILURE() << "a wide character at the right margin";
      return;
    }
    // Also true for a wide character whose right half lands in the corner.
    if (y_ == rows_ - 1 && x_ + w == columns_) {
      wroteBottomRight_ = true;
      if (wrapScrolls_) {
        // The old terminal that scrolls when its last cell is written.
        int saved = y_;
        // lineFeed() scrolls only from the region's last row, so the cursor is put there for the
        // call. The character itself is not drawn.
        y_ = bottom_;
        lineFeed();
        y_ = saved;
        return;
      }
    }
    // What the new character covers loses the rest of what stood there.
    for (int x = x_; x < x_ + w; ++x) {
      // Keeps a wide character from being left as one half: with one at columns 4 and 5, a narrow
      // character written at 5 blanks 4, and one written at 4 blanks 5. The blanked cell keeps its
      // own paper.
      if (at(y_, x).continuation && x > 0) at(y_, x - 1) = Cell{" ", false, at(y_, x - 1).paper};
      if (x + 1 < columns_ && at(y_, x + 1).continuation) at(y_, x + 1) = Cell{" ", false, at(y_, x + 1).paper};
    }
    at(y_, x_) = Cell{std::string(text), false, paper_};
    if (w == 2) at(y_, x_ + 1) = Cell{"", true, paper_};
    // With auto margins off the cursor stays on the last column instead of wrapping.
    x_ = std::min(x_ + w, columns_ - 1);
  }

  int columns_, rows_;
  bool ambiguousWide_, wrapScrolls_;
  std::vector<std::vector<Cell>> cells_;
  int x_ = 0, y_ = 0, top_ = 0, bottom_;
  Rgb paper_;
  int scrolled_ = 0;
  bool wroteBottomRight_ = false;
  bool cursorShown_ = true;
};

}  // namespace quorle::test
