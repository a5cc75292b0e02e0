/*
 * Converts single characters between CP932 and the terminal's character set, in both directions.
 * Going out, one or two bytes are converted twice: to a code point, which settles whether the
 * character is a control and how wide it is, and to the terminal's bytes, whose count is checked
 * against the cells. The resulting Glyph, even an empty one, is cached, so lookups change the
 * converter. Going in, growing prefixes of the typed bytes are tried until one gives a code point,
 * which must then map back to one CP932 character.
 */
#include "platform/terminal_text.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "runtime/encoding.h"

namespace quorle::platform {
namespace {

// C0, DEL and C1. The last group counts too because a terminal may take U+009B as the start of a
// control sequence.
constexpr bool isControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Lets spellings of one name compare equal: "UTF-8" and "utf8" both give "UTF8", "Shift_JIS" gives
// "SHIFTJIS". The casts keep negative chars out of isalnum and toupper, where they are undefined.
std::string upperAlnum(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
  }
  return out;
}

}  // namespace

// An unknown or empty name gives Other, for which convert() goes by byte counts alone.
CharsetKind charsetKind(std::string_view codeset) {
  std::string name = upperAlnum(codeset);
  if (name == "UTF8") return CharsetKind::Utf8;
  if (name == "SHIFTJIS" || name == "SJIS" || name == "CP932" || name == "MSKANJI" ||
      name == "WINDOWS31J" || name == "IBM943") {
    return CharsetKind::ShiftJis;
  }
  if (name == "EUCJP" || name == "EUCJPMS" || name == "EUCJPWIN" || name == "EUCJPOPEN") {
    return CharsetKind::EucJp;
  }
  return CharsetKind::Other;
}

std::string iconvCharset(std::string_view codeset) {
  // Terminals that speak Shift-JIS are in practice CP932 ones, and EUC-JP
  // ones eucJP-ms: the strict tables lack the NEC and IBM characters
  // ("①" to "⑤" among them) that every saved choice carries.
  switch (charsetKind(codeset)) {
    case CharsetKind::ShiftJis: return "CP932";
    case CharsetKind::EucJp: return "EUC-JP-MS";
    // UTF-8 comes here as well. The name is passed on as it was given; the form without
    // punctuation serves only the comparison.
    default: return std::string(codeset);
  }
}

bool isEastAsianWide(char32_t cp) {
  struct Range {
    char32_t first, last;
  };
  // The Wide and Fullwidth blocks that CP932's characters fall in (and their
  // neighbours in the same blocks).
  static constexpr Range kWide[] = {
      {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF},
      {0x4E00, 0x9FFF}, {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
      {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x20000, 0x3FFFD},
  };
  // Both ends of a range are inclusive. U+2460 ("①") falls between 0x115F and 0x2E80, so it is not
  // wide; the half-width katakana start at U+FF61, just past the 0xFF60 that ends their block's
  // range.
  return std::any_of(std::begin(kWide), std::end(kWide),
                     [cp](const Range& r) { return cp >= r.first && cp <= r.last; });
}

// ---------------------------------------------------------------------------

namespace {

// The one code point of a conversion to kCodePoints, or nothing.
std::optional<char32_t> onlyCodePoint(const std::string& u32) {
  // An empty result, or a character that became several code points, has no single value to judge.
  if (u32.size() != 4) return std::nullopt;
  // Little-endian: "①" arrives as 60 24 00 00 and gives 0x60 | 0x24 << 8 = 0x2460. Without the
  // unsigned char step a byte of 0x80 or above could be sign-extended and spoil the higher bits.
  auto byte = [&](int i) { return static_cast<char32_t>(static_cast<unsigned char>(u32[i])); };
  return byte(0) | (byte(1) << 8) | (byte(2) << 16) | (byte(3) << 24);
}

// All of `in` (a few bytes: one character) converted, or nothing.
std::optional<std::string> convertAll(Iconv& iconv, std::string_view in) {
  std::string out;
  // A conversion that stops early may have written part of its output, which is dropped here with
  // `out`.
  if (iconv.convert(in, out).stop != Iconv::Stop::End) return std::nullopt;
  return out;
}

}  // namespace

CellTextConverter::CellTextConverter(std::string_view codeset)
    : kind_(charsetKind(codeset)),
      toLocale_(iconvCharset(codeset), "CP932"),
      toCodePoints_(kCodePoints, "CP932") {}

Glyph CellTextConverter::convert(std::string_view cp932, int cells) {
  Glyph none;
  std::optional<std::string> u32 = convertAll(toCodePoints_, cp932);
  if (!u32) return none;
  std::optional<char32_t> cp = onlyCodePoint(*u32);
  // Refused before the conversion to the terminal's set, so that no control character becomes a
  // glyph.
  if (!cp || isControl(*cp)) return none;
  std::optional<std::string> converted = convertAll(toLocale_, cp932);
  if (!converted) return none;
  const std::string& local = *converted;
  // Glyph holds its bytes in a fixed array; this bound is what the copy at the end relies on.
  if (local.empty() || local.size() > Glyph{}.bytes.size()) return none;
  auto lead = static_cast<unsigned char>(local[0]);

  bool fits = false;
  bool mayDisagree = false;
  if (cells == 1) {
    switch (kind_) {
      case CharsetKind::Utf8:
        // Printable ASCII and the half-width katakana, the characters sure to take one column.
        fits = (*cp >= 0x20 && *cp <= 0x7E) || (*cp >= 0xFF61 && *cp <= 0xFF9F);
        break;
      case CharsetKind::EucJp:
        // In EUC-JP the byte 0x8E introduces a half-width katakana: two bytes but one column.
        // CP932's 0xB1 becomes 8E B1.
        fits = local.size() == 1 || (local.size() == 2 && lead == 0x8E);
        break;
      case CharsetKind::ShiftJis:
      case CharsetKind::Other:
        fits = local.size() == 1;
        break;
    }
  } else {
    mayDisagree = !isEastAsianWide(*cp);
    switch (kind_) {
      case CharsetKind::Utf8:
        fits = true;
        break;
      case CharsetKind::ShiftJis:
        fits = local.size() == 2;
        break;
      case CharsetKind::EucJp:
        // Two bytes led by 0x8E would be one column wide, so they are refused here; 0x8F leads the
        // three-byte characters, which take two.
        fits = (local.size() == 2 && lead != 0x8E) || (local.size() == 3 && lead == 0x8F);
        break;
      case CharsetKind::Other:
        // One column or two: placed explicitly, the screen keeps both cells.
        fits = local.size() <= 2;
        mayDisagree = true;
        break;
    }
  }
  if (!fits) return none;
  Glyph g;
  std::copy(local.begin(), local.end(), g.bytes.begin());
  g.size = static_cast<std::uint8_t>(local.size());
  g.mayDisagree = mayDisagree;
  return g;
}

const Glyph& CellTextConverter::single(std::uint8_t byte) {
  // The known bit is kept apart from the glyph because an empty glyph is an answer too: a byte
  // that failed once is not converted again. The reference points into the cache and lasts as long
  // as the converter.
  if (!singleKnown_[byte]) {
    singleKnown_[byte] = true;
    // Controls, DEL and bytes that are no character by themselves (lead
    // bytes, 0x80, 0xA0, 0xFD..0xFF) stay without a glyph.
    bool character = (byte >= 0x20 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xDF);
    if (character) {
      char b = static_cast<char>(byte);
      singles_[byte] = convert(std::string_view(&b, 1), 1);
    }
  }
  return singles_[byte];
}

const Glyph& CellTextConverter::pair(std::uint8_t lead, std::uint8_t trail) {
  static const Glyph kNone;
  // Must come before the subtractions below, which would go negative for a lead under 0x81 or a
  // trail under 0x40. Lead 0x82 with trail 0xA0 uses table 1, entry 0x60.
  if (!isDoubleByte(lead, trail)) return kNone;
  std::unique_ptr<LeadTable>& table = pairs_[static_cast<std::size_t>(lead - 0x81)];
  if (!table) table = std::make_unique<LeadTable>();
  const auto index = static_cast<std::size_t>(trail - kFirstTrail);
  if (!table->known[index]) {
    table->known[index] = true;
    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    table->glyphs[index] = convert(std::string_view(bytes, 2), 2);
  }
  return table->glyphs[index];
}

std::string CellTextConverter::sanitised(std::string_view cp932, char replacement,
                                         bool keepNewlines) {
  std::string out;
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    auto b = static_cast<std::uint8_t>(cp932[i]);
    // CR is dropped, so CR LF becomes one LF. Without keepNewlines both fall through to single(),
    // which has no glyph for them, and each becomes a replacement.
    if (keepNewlines && (b == '\n' || b == '\r')) {
      if (b == '\n') out.push_back('\n');
      continue;
    }
    if (isDoubleByteAt(cp932, i)) {
      const Glyph& g = pair(b, static_cast<std::uint8_t>(cp932[i + 1]));
      if (g.shown()) {
        out += g.text();
      } else {
        // Two replacements for two cells, so that the text keeps its width. A lead byte without a
        // valid trail goes to single() instead and gives one.
        out.push_back(replacement);
        out.push_back(replacement);
      }
      ++i;
      continue;
    }
    const Glyph& g = single(b);
    if (g.shown()) {
      out += g.text();
    } else {
      out.push_back(replacement);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------

InputCharConverter::InputCharConverter(std::string_view codeset)
    : toCodePoints_(kCodePoints, iconvCharset(codeset)), toCp932_("CP932", kCodePoints) {}

InputChar InputCharConverter::next(std::string_view bytes) {
  InputChar result;
  if (bytes.empty()) {
    result.status = InputChar::Status::Incomplete;
    return result;
  }
  auto first = static_cast<unsigned char>(bytes[0]);
  if (first >= 0x20 && first <= 0x7E) {
    // ASCII is the same in every set the terminal may use.
    result.status = InputChar::Status::Ok;
    result.length = 1;
    result.cp932.assign(1, static_cast<char>(first));
    result.codePoint = first;
    return result;
  }

  constexpr std::size_t kLongest = 6;
  // Takes the shortest prefix that is a character. For E3 81 82 in UTF-8, lengths 1 and 2 stop as
  // Incomplete and length 3 gives U+3042; with only E3 81 present, length 2 is the whole input and
  // the caller is asked for more.
  for (std::size_t length = 1; length <= std::min(bytes.size(), kLongest); ++length) {
    std::string u32;
    const Iconv::Stop stop = toCodePoints_.convert(bytes.substr(0, length), u32).stop;
    if (stop == Iconv::Stop::Incomplete) {
      if (length == bytes.size()) {
        result.status = InputChar::Status::Incomplete;
        return result;
      }
      continue;
    }
    const std::optional<char32_t> cp = onlyCodePoint(u32);
    if (stop == Iconv::Stop::Invalid || !cp || !isScalarValue(*cp)) {
      result.status = InputChar::Status::Invalid;
      // Only one byte is dropped, so that reading can resume at a character that starts right
      // after it.
      result.length = 1;
      return result;
    }
    // Set before the CP932 test because an Unmappable result needs the length as well, to drop the
    // whole character.
    result.length = length;
    result.codePoint = *cp;
    std::optional<std::string> cp932;
    if (!isControl(*cp)) cp932 = convertAll(toCp932_, u32);
    bool ok = cp932.has_value();
    if (ok) {
      // One character of the console: a printable single byte, or a lead
      // and a trail byte.
      auto b0 = cp932->empty() ? 0 : static_cast<std::uint8_t>((*cp932)[0]);
      if (cp932->size() == 1) {
        ok = (b0 >= 0x20 && b0 <= 0x7E) || (b0 >= 0xA1 && b0 <= 0xDF);
      } else {
        ok = cp932->size() == 2 && isDoubleByteAt(*cp932, 0);
      }
    }
    if (!ok) {
      result.status = InputChar::Status::Unmappable;
      return result;
    }
    result.status = InputChar::Status::Ok;
    result.cp932 = std::move(*cp932);
    return result;
  }
  // Reached only when more than kLongest bytes are there and none of the prefixes tried was
  // complete; waiting for more would then never end.
  result.status = InputChar::Status::Invalid;
  result.length = 1;
  return result;
}

}  // namespace quorle::platform
