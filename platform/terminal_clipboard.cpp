#include "platform/terminal_clipboard.h"

#include <algorithm>
#include <cstdio>

#include "platform/terminal_text.h"
#include "runtime/encoding.h"
#include "runtime/xml_text.h"

namespace quorle::platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
// Pixels of the picture. SVG places text by its baseline, so the baseline is an offset from the
// cell's top: row 2 starts at y 40 and its characters stand on y 56.
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kFontSize = 16;
constexpr int kBaseline = 16;

std::string hex(Rgb c) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.r, c.g, c.b);
  return buffer;
}

// One character of a picture row.
struct PictureCharacter {
  int column = 0;
  int cells = 1;
  std::string text;  // UTF-8; empty for a blank
  Rgb ink, paper;
};

// Splits a row into characters with their start column and width. A space gets an empty text,
// which lets the drawing skip it, while its paper is still kept.
std::vector<PictureCharacter> rowCharacters(const std::vector<Cell>& row, CellTextConverter& utf8) {
  std::vector<PictureCharacter> out;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const Cell& c = row[i];
    auto placeholder = [&](std::size_t at) {
      out.push_back(PictureCharacter{static_cast<int>(at), 1, "?", row[at].paper, row[at].ink});
    };
    // A lead byte in the last cell has no partner and is handled as a single byte.
    if (i + 1 < row.size() && isDoubleByte(c.byte, row[i + 1].byte)) {
      const Glyph& g = utf8.pair(c.byte, row[i + 1].byte);
      if (g.shown()) {
        // Both halves take the colours of the lead cell.
        out.push_back(PictureCharacter{static_cast<int>(i), 2, std::string(g.text()), c.ink, c.paper});
      } else {
        // A pair that cannot be shown gives two placeholders, one per cell, each reversing its own
        // cell's colours, so the columns after it stay in place.
        placeholder(i);
        placeholder(i + 1);
      }
      ++i;
      continue;
    }
    const Glyph& g = utf8.single(c.byte);
    if (!g.shown()) {
      placeholder(i);
    } else {
      out.push_back(PictureCharacter{static_cast<int>(i), 1, c.byte == 0x20 ? "" : std::string(g.text()),
                          c.ink, c.paper});
    }
  }
  return out;
}

}  // namespace

// Three bytes become four characters of six bits each, and a shorter rest is padded with '='.
// "Man" gives "TWFu", "Ma" gives "TWE=" and "M" gives "TQ=="; empty input gives an empty string.
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                 static_cast<unsigned char>(bytes[i + 1]) << 8 |
                 static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kAlphabet[v >> 18 & 63]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out.push_back(kAlphabet[v >> 6 & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[v >> 18 & 63]);
    out.push_back(kAlphabet[v >> 12 & 63]);
    out.push_back(i + 1 < bytes.size() ? kAlphabet[v >> 6 & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string clipboardSequence(std::string_view data) {
  // The base64 alphabet has no control characters, so the data cannot end the sequence before the
  // closing BEL.
  return "\x1B]52;c;" + base64(data) + "\a";
}

std::string clipboardText(std::string_view cp932) {
  CellTextConverter utf8("UTF-8");
  std::string out;
  // An estimate: a two-byte character usually takes three bytes in UTF-8. Half-width katakana grow
  // from one byte to three, and then the string simply reallocates.
  out.reserve(cp932.size() * 3 / 2);
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    auto b = static_cast<std::uint8_t>(cp932[i]);
    if (b == '\r' || b == '\n') {
      out.push_back(static_cast<char>(b));
      continue;
    }
    if (isDoubleByteAt(cp932, i)) {
      const Glyph& g = utf8.pair(b, static_cast<std::uint8_t>(cp932[i + 1]));
      if (g.shown()) {
        out += g.text();
      } else {
        // One replacement for each of the two cells, so the text keeps its column count.
        out += kReplacement;
        out += kReplacement;
      }
      ++i;
      continue;
    }
    const Glyph& g = utf8.single(b);
    if (g.shown()) {
      out += g.text();
    } else {
      out += kReplacement;
    }
  }
  return out;
}

std::string svgPicture(const std::vector<std::vector<Cell>>& rows, Rgb background) {
  CellTextConverter utf8("UTF-8");
  std::size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  const int width = static_cast<int>(columns) * kCellWidth;
  const int height = static_cast<int>(rows.size()) * kCellHeight;

  std::string out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) +
         " " + std::to_string(height) + "\">\n";
  out += "<rect width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\" fill=\"" + hex(background) + "\"/>\n";
  out += "<g font-family=\"monospace\" font-size=\"" + std::to_string(kFontSize) +
         "\" xml:space=\"preserve\">\n";

  std::string text;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::vector<PictureCharacter> shown = rowCharacters(rows[r], utf8);
    const int y = static_cast<int>(r) * kCellHeight;
    // Paper: runs of one colour that differs from the background.
    for (std::size_t i = 0; i < shown.size();) {
      std::size_t j = i;
      int cells = 0;
      while (j < shown.size() && shown[j].paper == shown[i].paper) cells += shown[j++].cells;
      if (!(shown[i].paper == background)) {
        out += "<rect x=\"" + std::to_string(shown[i].column * kCellWidth) + "\" y=\"" +
               std::to_string(y) + "\" width=\"" + std::to_string(cells * kCellWidth) +
               "\" height=\"" + std::to_string(kCellHeight) + "\" fill=\"" +
               hex(shown[i].paper) + "\"/>\n";
      }
      i = j;
    }
    // Characters: runs of one ink and one width, stretched to their cells.
    for (std::size_t i = 0; i < shown.size();) {
      if (shown[i].text.empty()) {
        ++i;
        continue;
      }
      std::size_t j = i;
      int cells = 0;
      text.clear();
      std::size_t lastShown = i;
      while (j < shown.size() && shown[j].cells == shown[i].cells &&
             (shown[j].text.empty() || shown[j].ink == shown[i].ink)) {
        if (!shown[j].text.empty()) lastShown = j;
        ++j;
      }
      for (std::size_t k = i; k <= lastShown; ++k) {
        appendXmlEscaped(text, shown[k].text.empty() ? " " : shown[k].text);
        cells += shown[k].cells;
      }
      out += "<text x=\"" + std::to_string(shown[i].column * kCellWidth) + "\" y=\"" +
             std::to_string(y + kBaseline) + "\" fill=\"" + hex(shown[i].ink) +
             "\" textLength=\"" + std::to_string(cells * kCellWidth) +
             "\" lengthAdjust=\"spacingAndGlyphs\">" + text + "</text>\n";
      i = lastShown + 1;
    }
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace quorle::platform
