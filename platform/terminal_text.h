#pragma once
// Between the console's CP932 bytes and the terminal's character set, which
// is the locale's (nl_langinfo(CODESET)): UTF-8, Shift-JIS, EUC-JP, or a
// plain single-byte set such as ASCII in the C locale.
//
// A cell of the grid is either one byte (ASCII, half-width katakana: one
// cell) or a lead and trail byte (a double-byte character: two cells).
// What cannot be shown as exactly that many terminal columns, and every
// control byte, is no glyph: the screen draws a placeholder per cell
// instead, so nothing but the program's own controls reaches the terminal.

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/iconv.h"

namespace quorle::platform {

enum class CharsetKind { Utf8, ShiftJis, EucJp, Other };

// Code points, as iconv converts them: UCS-4LE, four bytes each. glibc has
// it built in, where UTF-32LE is a module loaded at the first use. It also
// carries values that are no character (surrogates, above U+10FFFF), which
// UTF-32 refuses; isScalarValue() tells them apart.
inline constexpr const char* kCodePoints = "UCS-4LE";
constexpr bool isScalarValue(char32_t cp) {
  return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}
CharsetKind charsetKind(std::string_view codeset);

// The iconv name for the terminal's character set: CP932 for a Shift-JIS
// locale and eucJP-ms for an EUC-JP one (the sets such terminals use, with
// the NEC and IBM characters), the locale's own name otherwise.
std::string iconvCharset(std::string_view codeset);

// Whether a code point is East Asian Wide or Fullwidth, the characters
// every terminal draws two columns wide. The others that CP932 holds as
// double-byte characters (Greek, Cyrillic, box drawing, "①", "○", ...) are
// ambiguous: one column in some terminals, two in others.
bool isEastAsianWide(char32_t codePoint);

// How one character of the grid goes to the terminal.
struct Glyph {
  std::array<char, 7> bytes{};  // in the terminal's character set
  std::uint8_t size = 0;        // 0: nothing to show (draw placeholders)
  // The terminal may give the character another width than its cells (an
  // ambiguous-width character): the screen places it explicitly.
  bool mayDisagree = false;

  bool shown() const { return size != 0; }
  std::string_view text() const { return std::string_view(bytes.data(), size); }
};

// CP932 cells to glyphs of one character set; results are cached. The
// double-byte characters are cached by lead byte: a screen of text uses a
// few lead bytes, so only their tables are made.
class CellTextConverter {
 public:
  explicit CellTextConverter(std::string_view codeset);
  CellTextConverter(const CellTextConverter&) = delete;
  CellTextConverter& operator=(const CellTextConverter&) = delete;

  CharsetKind kind() const { return kind_; }

  // A character of one byte and one cell.
  const Glyph& single(std::uint8_t byte);
  // A character of a lead and a trail byte and two cells.
  const Glyph& pair(std::uint8_t lead, std::uint8_t trail);

  // CP932 text for places outside the grid (the title, messages on stderr):
  // each character converted, each byte that is no printable character
  // replaced by `replacement`; LF kept when keepNewlines is set.
  std::string sanitised(std::string_view cp932, char replacement = '?', bool keepNewlines = false);

 private:
  Glyph convert(std::string_view cp932, int cells);

  // The double-byte characters of one lead byte, by trail byte - 0x40
  // (0x40..0xFC), filled on first use.
  static constexpr int kFirstTrail = 0x40, kTrails = 0xFC - kFirstTrail + 1;
  struct LeadTable {
    std::array<Glyph, kTrails> glyphs;
    std::bitset<kTrails> known;
  };

  CharsetKind kind_;
  Iconv toLocale_, toCodePoints_;
  std::array<Glyph, 256> singles_{};
  std::bitset<256> singleKnown_;
  std::array<std::unique_ptr<LeadTable>, 0xFC - 0x81 + 1> pairs_;  // by lead - 0x81
};

// One character typed in the terminal's character set, as CP932.
struct InputChar {
  enum class Status {
    Ok,          // cp932 holds one character (one or two bytes)
    Incomplete,  // the bytes so far start a character; more must come
    Invalid,     // not a character of the set: drop `length` bytes
    Unmappable,  // a character CP932 lacks: drop `length` bytes, beep
  };
  Status status = Status::Invalid;
  std::size_t length = 0;
  std::string cp932;
  char32_t codePoint = 0;  // Ok and Unmappable: the character's
};

class InputCharConverter {
 public:
  explicit InputCharConverter(std::string_view codeset);
  InputCharConverter(const InputCharConverter&) = delete;
  InputCharConverter& operator=(const InputCharConverter&) = delete;

  // The first character of the bytes (which start with a byte 0x20 or above).
  InputChar next(std::string_view bytes);

 private:
  Iconv toCodePoints_, toCp932_;
};

}  // namespace quorle::platform
