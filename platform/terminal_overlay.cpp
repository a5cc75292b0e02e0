#include "platform/terminal_overlay.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "runtime/encoding.h"

namespace quorle::platform {
namespace {

constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kSilver{192, 192, 192}, kNavy{0, 0, 128};

// The menu's texts; '&' marks the letter that chooses the entry.
constexpr std::string_view kMenuTitle = "コピー(&Y)";
constexpr std::string_view kMenuText = "テキスト(&T)";
constexpr std::string_view kMenuPicture = "テキスト/グラフィック(&M)";

void put(CellGrid& grid, int row, int column, std::string_view cp932, Rgb ink, Rgb paper,
         bool underline = false) {
  std::vector<Cell> cells;
  cells.reserve(cp932.size());
  for (char b : cp932) cells.push_back(Cell{static_cast<std::uint8_t>(b), ink, paper});
  // Cut at the grid's right edge without splitting a double-byte character.
  int room = grid.columns() - column;
  if (room <= 0 || row < 0 || row >= grid.rows()) return;
  const std::size_t keep = fittingBytes(cp932, static_cast<std::size_t>(room));
  if (keep > 0) grid.draw(row, column, std::span(cells.data(), keep), underline);
}

// A label with its '&' letter underlined; returns its width in cells.
int putLabel(CellGrid& grid, int row, int column, std::string_view utf8Label, Rgb ink, Rgb paper) {
  std::size_t amp = utf8Label.find('&');
  std::string before = utf8ToCp932(utf8Label.substr(0, amp));
  std::string letter = amp == std::string_view::npos ? "" : utf8ToCp932(utf8Label.substr(amp + 1, 1));
  std::string after = amp == std::string_view::npos ? "" : utf8ToCp932(utf8Label.substr(amp + 2));
  put(grid, row, column, before, ink, paper);
  int at = column + static_cast<int>(before.size());
  put(grid, row, at, letter, ink, paper, true);
  at += static_cast<int>(letter.size());
  put(grid, row, at, after, ink, paper);
  return at + static_cast<int>(after.size()) - column;
}

// A framed box of `width` cells and `height` rows at (left, top), its
// inside filled with paper. The frame is ASCII: it looks the same whatever
// width a terminal gives box-drawing characters.
// A row of the frame: `end` at both ends, `fill` between, `width` cells in
// all (at least the two ends).
std::string frameRow(char end, char fill, int width) {
  std::string row(static_cast<std::size_t>(std::max(width, 2)), fill);
  row.front() = end;
  row.back() = end;
  return row;
}

void drawBox(CellGrid& grid, int left, int top, int width, int height, Rgb ink, Rgb paper) {
  const std::string edge = frameRow('+', '-', width);
  const std::string inside = frameRow('|', ' ', width);
  put(grid, top, left, edge, ink, paper);
  for (int r = top + 1; r < top + height - 1; ++r) put(grid, r, left, inside, ink, paper);
  put(grid, top + height - 1, left, edge, ink, paper);
}

void drawSeparator(CellGrid& grid, int left, int row, int width, Rgb ink, Rgb paper) {
  put(grid, row, left, frameRow('|', '-', width), ink, paper);
}

// The text cut into lines of at most `width` cells.
std::vector<std::string> wrap(std::string_view text, int width) {
  std::vector<std::string> lines;
  std::string line;
  int cells = 0;
  auto flush = [&] {
    lines.push_back(line);
    line.clear();
    cells = 0;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char b = text[i];
    if (b == '\r') continue;
    if (b == '\n') {
      flush();
      continue;
    }
    const std::size_t length = characterLength(text, i);
    if (cells + static_cast<int>(length) > width) flush();
    if (b == '\t') {
      line.push_back(' ');
    } else {
      line.append(text.substr(i, length));
    }
    cells += static_cast<int>(length);
    i += length - 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The line shortened to end in "..." within `width` cells.
std::string withEllipsis(const std::string& line, int width) {
  const int limit = std::max(0, width - 3);
  return line.substr(0, fittingBytes(line, static_cast<std::size_t>(limit))) + "...";
}

}  // namespace

CopyMenu::Outcome CopyMenu::key(std::uint8_t code) {
  switch (code) {
    case keys::Up:
    case keys::Down:
      selected_ = selected_ == Entry::Text ? Entry::Picture : Entry::Text;
      return Outcome::Stay;
    case keys::Enter:
      return Outcome::Choose;
    case keys::Escape:
      return Outcome::Close;
    case 'T':
    case 't':
      selected_ = Entry::Text;
      return Outcome::Choose;
    case 'M':
    case 'm':
      selected_ = Entry::Picture;
      return Outcome::Choose;
    case 'Y':
    case 'y':
      return Outcome::Stay;  // the submenu is open already
    default:
      return Outcome::Refuse;
  }
}

CellGrid copyMenuOverlay(int columns, int rows, CopyMenu::Entry selected) {
  CellGrid grid(columns, rows);
  grid.makeEmpty();
  constexpr int kWidth = 28, kHeight = 6;
  int left = columns >= kWidth + 1 ? 1 : 0;
  // Entries start after the frame and a blank.
  int top = rows >= kHeight + 1 ? 1 : 0;
  drawBox(grid, left, top, kWidth, kHeight, kBlack, kSilver);
  putLabel(grid, top + 1, left + 2, kMenuTitle, kBlack, kSilver);
  drawSeparator(grid, left, top + 2, kWidth, kBlack, kSilver);
  const std::string_view entries[2] = {kMenuText, kMenuPicture};
  for (int i = 0; i < 2; ++i) {
    bool chosen = (i == 0) == (selected == CopyMenu::Entry::Text);
    Rgb ink = chosen ? kWhite : kBlack, paper = chosen ? kNavy : kSilver;
    int row = top + 3 + i;
    put(grid, row, left + 1, std::string(static_cast<std::size_t>(kWidth - 2), ' '), ink, paper);
    putLabel(grid, row, left + 2, entries[i], ink, paper);
  }
  return grid;
}

CellGrid helpOverlay(int columns, int rows, std::string_view titleCp932,
                     std::string_view textCp932) {
  CellGrid grid(columns, rows);
  grid.makeEmpty();
  int margin = columns >= 24 && rows >= 8 ? 1 : 0;
  int width = columns - 2 * margin;
  int height = rows - 2 * margin;
  if (width < 8 || height < 5) {
    width = columns;
    height = rows;
    margin = 0;
  }
  if (width < 6 || height < 4) return grid;
  int left = margin, top = margin;
  drawBox(grid, left, top, width, height, kBlack, kSilver);
  int inner = width - 4;  // the frame and a blank on each side
  put(grid, top + 1, left + 1, std::string(static_cast<std::size_t>(width - 2), ' '), kWhite, kNavy);
  std::vector<std::string> title = wrap(titleCp932, inner);
  if (!title.empty()) {
    put(grid, top + 1, left + 2, title.size() > 1 ? withEllipsis(title[0], inner) : title[0],
        kWhite, kNavy);
  }
  drawSeparator(grid, left, top + 2, width, kBlack, kSilver);
  int room = height - 4;
  std::vector<std::string> lines = wrap(textCp932, inner);
  for (int i = 0; i < room && i < static_cast<int>(lines.size()); ++i) {
    bool cut = i == room - 1 && static_cast<int>(lines.size()) > room;
    put(grid, top + 3 + i, left + 2, cut ? withEllipsis(lines[static_cast<std::size_t>(i)], inner)
                                         : lines[static_cast<std::size_t>(i)],
        kBlack, kSilver);
  }
  return grid;
}

}  // namespace quorle::platform
