/*
 * Draws the copy menu and the help box into a CellGrid and checks the cells, with no terminal
 * involved. The grid holds one CP932 byte per cell, a wide character taking a Lead and a Trail
 * cell, so a byte's position in a row is also its column. CopyMenu only tracks the chosen entry
 * and answers each key with an outcome; the drawing functions get the entry or the text handed to
 * them.
 */
#include "platform/terminal_overlay.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/key_codes.h"
#include "runtime/encoding.h"

namespace quorle::platform {
namespace {

// The overlay's cells of one row as UTF-8, its empty cells as '.'.
std::string rowText(const CellGrid& grid, int row) {
  // The bytes are gathered for the whole row before the conversion, since a wide character's two
  // halves mean nothing one at a time.
  std::string cp932;
  for (int c = 0; c < grid.columns(); ++c) {
    const GridCell& g = grid.at(row, c);
    cp932.push_back(g.role == GridCell::Role::Empty ? '.' : static_cast<char>(g.byte));
  }
  return cp932ToUtf8(cp932);
}

// Searches in CP932, where the offset found is the column; in UTF-8 a kana takes three bytes and
// the offset would be too large. Returns -1 when the text is not there.
int columnOf(const CellGrid& grid, int row, std::string_view utf8) {
  std::string cp932;
  for (int c = 0; c < grid.columns(); ++c) cp932.push_back(static_cast<char>(grid.at(row, c).byte));
  std::size_t at = cp932.find(utf8ToCp932(utf8));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

struct MenuKeyCase {
  std::uint8_t code;
  CopyMenu::Outcome outcome;
  // The entry marked after the key, whether or not it was chosen.
  CopyMenu::Entry entry;
};

TEST(CopyMenu, KeysChooseMoveCloseOrBeep) {
  // Each case starts with a new menu, which has Text marked. With two entries the marking wraps,
  // so both Up and Down lead to Picture.
  const MenuKeyCase cases[] = {
      {'t', CopyMenu::Outcome::Choose, CopyMenu::Entry::Text},
      {'T', CopyMenu::Outcome::Choose, CopyMenu::Entry::Text},
      {'m', CopyMenu::Outcome::Choose, CopyMenu::Entry::Picture},
      {'M', CopyMenu::Outcome::Choose, CopyMenu::Entry::Picture},
      {keys::Enter, CopyMenu::Outcome::Choose, CopyMenu::Entry::Text},
      {keys::Down, CopyMenu::Outcome::Stay, CopyMenu::Entry::Picture},
      {keys::Up, CopyMenu::Outcome::Stay, CopyMenu::Entry::Picture},
      {keys::Escape, CopyMenu::Outcome::Close, CopyMenu::Entry::Text},
      {'y', CopyMenu::Outcome::Stay, CopyMenu::Entry::Text},
      {'q', CopyMenu::Outcome::Refuse, CopyMenu::Entry::Text},
      {keys::Break, CopyMenu::Outcome::Refuse, CopyMenu::Entry::Text},
  };
  for (const MenuKeyCase& c : cases) {
    CopyMenu menu;
    EXPECT_EQ(menu.key(c.code), c.outcome) << int(c.code);
    EXPECT_EQ(menu.entry(), c.entry) << int(c.code);
  }
  // One menu for both keys this time: Enter must take the entry that Down moved to.
  CopyMenu menu;
  menu.key(keys::Down);
  EXPECT_EQ(menu.key(keys::Enter), CopyMenu::Outcome::Choose);
  EXPECT_EQ(menu.entry(), CopyMenu::Entry::Picture);
}

TEST(CopyMenu, DrawnOverTheTopLeftWithItsEntries) {
  CellGrid grid = copyMenuOverlay(80, 24, CopyMenu::Entry::Picture);
  int title = columnOf(grid, 2, "コピー(Y)");
  ASSERT_GE(title, 0) << rowText(grid, 2);
  // コピー takes columns 0 to 5 and the bracket 6, so the Y is at 7.
  EXPECT_TRUE(grid.at(2, title + 7).underline) << "the Y";
  EXPECT_FALSE(grid.at(2, title).underline);
  int text = columnOf(grid, 4, "テキスト(T)");
  int picture = columnOf(grid, 5, "テキスト/グラフィック(M)");
  ASSERT_GE(text, 0) << rowText(grid, 4);
  ASSERT_GE(picture, 0) << rowText(grid, 5);
  // Eight columns for テキスト, one for the slash, twelve for グラフィック and one for the bracket put the M
  // at 22.
  EXPECT_TRUE(grid.at(5, picture + 22).underline) << "the M";
  // The chosen entry stands out; the rest of the screen stays the console's.
  EXPECT_NE(grid.at(5, picture).paper, grid.at(4, text).paper);
  EXPECT_EQ(grid.at(10, 40).role, GridCell::Role::Empty);
  EXPECT_EQ(grid.at(0, 0).role, GridCell::Role::Empty);
}

TEST(Help, TheTopicWrapsWithoutSplittingACharacter) {
  std::string text;
  // Every seventh character is a narrow a, 15 of the 100, which leaves 85 wide ones. The narrow
  // ones shift the columns, so that wide characters do not all start on the same parity at the
  // box's edge.
  for (int i = 0; i < 100; ++i) text += utf8ToCp932(i % 7 == 0 ? "a" : "あ");
  CellGrid grid = helpOverlay(80, 24, utf8ToCp932("エラー 9"), text);
  EXPECT_GE(columnOf(grid, 2, "エラー 9"), 0) << rowText(grid, 2);
  int total = 0;
  for (int row = 4; row < 22; ++row) {
    for (int c = 0; c < 80; ++c) {
      const GridCell& g = grid.at(row, c);
      if (g.role == GridCell::Role::Lead) {
        ASSERT_EQ(grid.at(row, c + 1).role, GridCell::Role::Trail) << row << " " << c;
        // 82 is the first byte of あ, so each whole character counts once.
        if (g.byte == 0x82) ++total;
      }
    }
  }
  EXPECT_EQ(total, 85) << "every あ is shown whole";
}

TEST(Help, WhatDoesNotFitEndsInAnEllipsis) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r\n";
  CellGrid grid = helpOverlay(80, 24, "T", text);
  EXPECT_NE(rowText(grid, 21).find("line 17..."), std::string::npos) << rowText(grid, 21);
  EXPECT_EQ(rowText(grid, 22).find("line"), std::string::npos);
}

TEST(Help, ASmallScreenStillShowsTheBox) {
  // The text starts on row 4 here too, as it does on the large screen.
  CellGrid grid = helpOverlay(30, 8, "T", "text");
  EXPECT_NE(rowText(grid, 4).find("text"), std::string::npos) << rowText(grid, 4);
}

}  // namespace
}  // namespace quorle::platform
