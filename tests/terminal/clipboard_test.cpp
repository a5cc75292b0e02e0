/*
 * Checks the base64 encoder, the OSC 52 sequence that hands text to a terminal's clipboard, the
 * conversion of CP932 text for it, and the SVG drawn from screen cells. The inputs mix in control
 * bytes and markup, which must come out encoded, replaced or escaped.
 */
#include "platform/terminal_clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/encoding.h"

namespace quorle::platform {
namespace {

TEST(Base64, TheStandardVectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(base64(in), out) << in;
  // The explicit length keeps the zero byte. The 24 bits split into 63, 63, 56 and 0, which are
  // '/', '/', '4' and 'A'.
  EXPECT_EQ(base64(std::string("\xFF\xFE\x00", 3)), "//4A");
}

TEST(Clipboard, TheSequenceCarriesOnlyBase64) {
  std::string s = clipboardSequence("\x1B]52;c;?\x07");
  EXPECT_EQ(s.rfind("\x1B]52;c;", 0), 0u);
  EXPECT_EQ(s.back(), '\a');
  // The prefix is 7 bytes and the closing BEL one, so size - 8 leaves the payload.
  std::string body = s.substr(7, s.size() - 8);
  EXPECT_EQ(body.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
}

TEST(Clipboard, TextIsUtf8WithCrLfAndNoControls) {
  // The lone lead byte 0x81 stands before CR, which cannot complete it: it alone is replaced and
  // the line end survives.
  std::string cp932 = utf8ToCp932("問題①\r\n") + "a\x1B[2J\x07\x81" + "\r\n";
  EXPECT_EQ(clipboardText(cp932), "問題①\r\na\xEF\xBF\xBD[2J\xEF\xBF\xBD\xEF\xBF\xBD\r\n");
}

std::vector<Cell> row(std::string_view cp932, Rgb ink, Rgb paper) {
  std::vector<Cell> cells;
  for (char b : cp932) cells.push_back(Cell{static_cast<std::uint8_t>(b), ink, paper});
  return cells;
}

TEST(Picture, AnSvgOfTheCellsWithTheirColours) {
  const Rgb black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0};
  std::vector<std::vector<Cell>> rows = {
      row(utf8ToCp932("あ<&>") + "\x07 ", black, white),
      row("ab", red, black),
  };
  // The first row has 7 cells (two for あ, three for the markup, the control byte, a blank) and
  // sets the width: 7 x 10 by 2 x 20.
  std::string svg = svgPicture(rows, white);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("width=\"70\" height=\"40\""), std::string::npos) << svg;
  // The double-byte character takes two cells; markup is escaped.
  EXPECT_NE(svg.find("textLength=\"20\" lengthAdjust=\"spacingAndGlyphs\">あ</text>"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("&lt;&amp;&gt;"), std::string::npos) << svg;
  // The control byte is the placeholder: '?' in white on a black cell.
  EXPECT_NE(svg.find("<rect x=\"50\" y=\"0\" width=\"10\" height=\"20\" fill=\"#000000\"/>"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("fill=\"#ffffff\" textLength=\"10\" lengthAdjust=\"spacingAndGlyphs\">?</text>"),
            std::string::npos)
      << svg;
  // The second row: paper black, ink red.
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"20\" width=\"20\" height=\"20\" fill=\"#000000\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("y=\"36\" fill=\"#ff0000\" textLength=\"20\" lengthAdjust=\"spacingAndGlyphs\">ab</text>"),
            std::string::npos)
      << svg;
  EXPECT_EQ(svg.find('\x07'), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

}  // namespace
}  // namespace quorle::platform
