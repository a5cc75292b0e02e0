#include "tools/text.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cwchar>

#include "runtime/encoding.h"

namespace quorle::tools {
namespace {

// Takes its own copy to change, so that "utf-8" and "utf8" match as well as the capital spellings.
bool isUtf8Name(std::string codeset) {
  std::transform(codeset.begin(), codeset.end(), codeset.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return codeset == "UTF-8" || codeset == "UTF8";
}

}  // namespace

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Copied into a string because a later nl_langinfo or setlocale call may overwrite what the
// pointer refers to. The answer follows the locale in force at the time of the call.
std::string localeCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr ? std::string(codeset) : std::string();
}

std::optional<std::size_t> firstControlByte(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (isControlByte(static_cast<unsigned char>(text[i]))) return i;
  return std::nullopt;
}

std::string escapedByte(unsigned char b) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", b);
  return text;
}

// ---------------------------------------------------------------------------
// Display

Display::Display() : Display(localeCodeset()) {}

Display::Display(std::string_view codeset)
    : utf8Locale_(isUtf8Name(std::string(codeset))), fromCp932_("UTF-8", "CP932") {
  // A character set iconv does not know shows everything but ASCII escaped.
  if (!utf8Locale_) toLocale_ = Iconv::open(codeset.empty() ? "ASCII" : codeset, "UTF-8");
  // Reached when the named set could not be opened. For a UTF-8 locale toLocale_ stays empty,
  // which fromUtf8 takes as nothing to convert.
  if (!utf8Locale_ && !toLocale_) toLocale_ = Iconv::open("ASCII", "UTF-8");
}

// Control bytes cut the text into runs that are converted separately. The second byte of a
// double-byte CP932 character is never below 0x40 nor 0x7F, so such a cut can't split a character.
std::string Display::cp932(std::string_view text) {
  std::string utf8;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (isControlByte(b)) {
      utf8 += escapedByte(b);
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && !isControlByte(static_cast<unsigned char>(text[end]))) ++end;
    std::string_view run = text.substr(i, end - i);
    while (!run.empty()) {
      const Iconv::Result r = fromCp932_.convert(run, utf8);
      if (r.stop == Iconv::Stop::End) break;
      // With r.used 3, the three bytes before the stop are already in utf8; byte 3 is escaped and
      // four bytes are dropped. Dropping at least one byte each time is what makes the loop end.
      utf8 += escapedByte(static_cast<unsigned char>(run[r.used]));
      run.remove_prefix(r.used + 1);
    }
    i = end;
  }
  return fromUtf8(utf8);
}

std::string Display::utf8(std::string_view text) {
  std::string clean;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    const std::size_t length = utf8SequenceLength(text, i);
    // Must come before the decoding below, which does not check that the sequence is well formed.
    if (length == 0 || isControlByte(b)) {
      clean += escapedByte(b);
      ++i;
      continue;
    }
    const char32_t c = utf8CodePoint(text, i);
    if (c >= 0x80 && c <= 0x9F) {
      clean += "\\u" + codePointName(c).substr(2);
    } else {
      clean.append(text.substr(i, length));
    }
    i += length;
  }
  return fromUtf8(clean);
}

std::string Display::localeText(std::string_view text) {
  std::string out;
  std::mbstate_t state{};
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (isControlByte(b)) {
      out += escapedByte(b);
      ++i;
      continue;
    }
    if (b < 0x80) {
      out += text[i++];
      continue;
    }
    // A character of the locale's character set, else (a name made in
    // another locale) a UTF-8 sequence, else a byte of its own. The C1
    // controls are escaped whichever it is: a terminal takes them for the
    // start of a control sequence.
    wchar_t wide = 0;
    std::size_t length = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
    char32_t c = static_cast<char32_t>(wide);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) ||
        length == 0) {
      state = std::mbstate_t{};
      length = utf8SequenceLength(text, i);
      c = length != 0 ? utf8CodePoint(text, i) : b;
      if (length == 0) length = 1;
    }
    if (c >= 0x80 && c <= 0x9F) {
      out += length == 1 ? escapedByte(b) : "\\u" + codePointName(c).substr(2);
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

// The escapes already put in by cp932 and utf8 are plain ASCII, so they pass through this second
// conversion unharmed.
std::string Display::fromUtf8(std::string_view text) {
  if (utf8Locale_ || !toLocale_) return std::string(text);
  std::string out;
  while (!text.empty()) {
    const Iconv::Result r = toLocale_->convert(text, out);
    if (r.stop == Iconv::Stop::End) break;
    std::size_t length = utf8SequenceLength(text, r.used);
    if (length == 0) length = 1;
    out += "\\u" + codePointName(utf8CodePoint(text, r.used)).substr(2);
    text.remove_prefix(r.used + length);
  }
  return out;
}

// ---------------------------------------------------------------------------
// UTF-8

std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto b0 = static_cast<unsigned char>(text[at]);
  if (b0 < 0x80) return 1;
  // Past the end this gives 0, which fails every range test below, so a sequence cut off by the
  // end of the text yields length 0 without reading beyond it.
  const auto byte = [&](std::size_t k) {
    return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0;
  };
  const auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
  // The second byte's range rules out overlong forms, surrogates and values
  // past U+10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) return continuation(byte(1)) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    const unsigned char b1 = byte(1);
    // E0 9F BF would spell U+07FF, which fits in two bytes, and ED A0 80 would be the surrogate
    // U+D800; both fail here.
    const bool ok = b0 == 0xE0 ? b1 >= 0xA0 && b1 <= 0xBF
                    : b0 == 0xED ? b1 >= 0x80 && b1 <= 0x9F
                                 : continuation(b1);
    return ok && continuation(byte(2)) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    const unsigned char b1 = byte(1);
    // F0 8F BF BF would be U+FFFF, which three bytes can hold, and F4 90 80 80 would be U+110000,
    // one past the last code point.
    const bool ok = b0 == 0xF0 ? b1 >= 0x90 && b1 <= 0xBF
                    : b0 == 0xF4 ? b1 >= 0x80 && b1 <= 0x8F
                                 : continuation(b1);
    return ok && continuation(byte(2)) && continuation(byte(3)) ? 4 : 0;
  }
  // Lead bytes 80 to C1 and F5 to FF end up here: continuation bytes, leads of overlong forms, and
  // leads of values too large.
  return 0;
}

std::optional<std::size_t> firstInvalidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = utf8SequenceLength(text, i);
    if (length == 0) return i;
    i += length;
  }
  return std::nullopt;
}

// The length comes from the lead byte alone and the following bytes are not verified; the bound on
// the loop only keeps it inside the text. C3 A9 gives 3 shifted by 6, plus 0x29, which is 0xE9.
char32_t utf8CodePoint(std::string_view text, std::size_t at) {
  const auto b0 = static_cast<unsigned char>(text[at]);
  if (b0 < 0x80) return b0;
  std::size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  char32_t c = b0 & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < length && at + k < text.size(); ++k)
    c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  return c;
}

std::string codePointName(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

LineMap::LineMap(std::string_view text) : text_(text) {
  starts_.push_back(0);
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', lf + 1))
    starts_.push_back(lf + 1);
}

std::size_t LineMap::lineOf(std::size_t offset) const {
  const auto it = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return static_cast<std::size_t>(it - starts_.begin());
}

namespace {

// How far apart the marks of a line lie, in characters; and how long a
// walk may be before the marks are noted.
constexpr std::size_t kMarkEvery = 64;
constexpr std::size_t kLongWalk = 4 * kMarkEvery;

// A step of the walk along a line: one character (a stray byte is one).
std::size_t stepAt(std::string_view text, std::size_t i) {
  const std::size_t length = utf8SequenceLength(text, i);
  return length == 0 ? 1 : length;
}

}  // namespace

void LineMap::noteMarks() const {
  marked_ = true;
  for (std::size_t line = 0; line < starts_.size(); ++line) {
    const std::size_t end = line + 1 < starts_.size() ? starts_[line + 1] : text_.size();
    std::size_t i = starts_[line];
    std::size_t column = 1;
    while (i < end) {
      i += stepAt(text_, i);
      ++column;
      if (column % kMarkEvery == 0 && i < end) marks_.push_back({i, column});
    }
  }
}

LineColumn LineMap::at(std::size_t offset) const {
  LineColumn where;
  // The line of the place found last, or the next, before a search.
  const auto holds = [&](std::size_t line) {
    return line <= starts_.size() && offset >= starts_[line - 1] &&
           (line == starts_.size() || offset < starts_[line]);
  };
  where.line = holds(lastLine_) ? lastLine_ : holds(lastLine_ + 1) ? lastLine_ + 1 : lineOf(offset);
  offset = std::min(offset, text_.size());
  // The walk from the line's start passes every place of the line in turn:
  // it may go on from any of them that lies before the offset.
  Mark from{starts_[where.line - 1], 1};
  if (where.line == lastLine_ && last_.offset <= offset && last_.offset >= from.offset)
    from = last_;
  if (offset - from.offset > kLongWalk) {
    if (!marked_) noteMarks();
    const auto mark = std::upper_bound(marks_.begin(), marks_.end(), offset,
                                       [](std::size_t o, const Mark& m) { return o < m.offset; });
    if (mark != marks_.begin() && std::prev(mark)->offset > from.offset) from = *std::prev(mark);
  }
  std::size_t i = from.offset;
  std::size_t column = from.column;
  while (i < offset) {
    i += stepAt(text_, i);
    ++column;
  }
  // The walk may stop past the offset (inside a character): the place to go
  // on from is only one it passed.
  if (i == offset) last_ = {i, column};
  else last_ = from;
  lastLine_ = where.line;
  where.column = column;
  return where;
}

// ---------------------------------------------------------------------------
// CP932 from Unicode

Cp932Maker::Cp932Maker() : toCp932_("CP932", "UTF-8") {}

// Characters that can't be carried over are left out of the bytes with nothing in their place, and
// each is recorded with its offset in the whole input.
Cp932Text Cp932Maker::make(std::string_view utf8) {
  Cp932Text out;
  out.bytes.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    // A run of characters that are no controls, converted in one go.
    std::size_t end = i;
    while (end < utf8.size()) {
      const auto b = static_cast<unsigned char>(utf8[end]);
      if (b < 0x80) {
        if (isControlByte(b)) break;
        ++end;
        continue;
      }
      const std::size_t length = std::max<std::size_t>(1, utf8SequenceLength(utf8, end));
      const char32_t c = utf8CodePoint(utf8, end);
      // These take two or three bytes in UTF-8, so they have to be recognised by code point; the
      // byte test above sees only the ASCII controls.
      if ((c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029) break;
      end += length;
    }
    std::string_view run = utf8.substr(i, end - i);
    std::size_t runStart = i;
    while (!run.empty()) {
      const Iconv::Result r = toCp932_.convert(run, out.bytes);
      if (r.stop == Iconv::Stop::End) break;
      // r.used counts from the start of the shrinking run, so runStart carries the distance
      // already covered. A run at 10 that stops after 4 bytes on a three-byte character records
      // 14, drops 7 bytes and goes on at 17.
      const std::size_t at = runStart + r.used;
      out.problems.push_back({Cp932Text::Kind::Unmappable, at, utf8CodePoint(utf8, at)});
      const std::size_t skip = std::max<std::size_t>(1, utf8SequenceLength(utf8, at));
      run.remove_prefix(r.used + skip);
      runStart = at + skip;
    }
    if (end >= utf8.size()) break;
    // The control character that ended the run.
    const char32_t c = utf8CodePoint(utf8, end);
    // Each character counts for itself, so CR LF is recorded as two line breaks.
    const bool lineBreak = c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029;
    out.problems.push_back(
        {lineBreak ? Cp932Text::Kind::LineBreak : Cp932Text::Kind::Control, end, c});
    i = end + std::max<std::size_t>(1, utf8SequenceLength(utf8, end));
  }
  return out;
}

namespace {

// The texts converted in one go, a line feed after each (no text holds
// one: the callers make sure), and split again: a line feed is one in
// either character set, and no byte of a double-byte CP932 character.
std::optional<std::vector<std::string>> convertJoined(Iconv& iconv,
                                                      const std::vector<std::string_view>& texts) {
  std::size_t size = 0;
  for (std::string_view t : texts) size += t.size() + 1;
  std::string joined;
  joined.reserve(size);
  for (std::string_view t : texts) {
    joined.append(t);
    joined += '\n';
  }
  std::string converted;
  converted.reserve(size * 2);
  // One character that can't be converted voids the whole batch, since the joined form doesn't
  // tell which text it belongs to.
  if (iconv.convert(joined, converted).stop != Iconv::Stop::End) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(texts.size());
  std::size_t start = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // "ab" and "c" travel as "ab\nc\n" and are cut at 2 and 4. An empty text finds its line feed
    // at once and comes back empty, so results keep the number and order of the texts.
    const std::size_t lf = converted.find('\n', start);
    if (lf == std::string::npos) return std::nullopt;
    out.emplace_back(converted, start, lf - start);
    start = lf + 1;
  }
  return out;
}

// A C0 or C1 control, DEL, or the line and paragraph separators.
bool hasUtf8Control(std::string_view text) {
  // Works on bytes without decoding, for speed over many texts: C2 80 to C2 9F are the C1
  // controls, E2 80 A8 and E2 80 A9 the two separators. These are the same characters that make
  // records as controls or line breaks.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (isControlByte(b)) return true;
    if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
    if (b == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
        (text[i + 2] == '\xA8' || text[i + 2] == '\xA9'))
      return true;
  }
  return false;
}

}  // namespace

std::optional<std::vector<std::string>> Cp932Maker::makeAll(
    const std::vector<std::string_view>& utf8) {
  // Has to run before the joining: a line feed inside a text would shift every later split, and
  // the conversion itself is no test for controls.
  for (std::string_view t : utf8)
    if (hasUtf8Control(t)) return std::nullopt;
  return convertJoined(toCp932_, utf8);
}

// ---------------------------------------------------------------------------
// Unicode from CP932

Utf8Maker::Utf8Maker() : toUtf8_("UTF-8", "CP932") {}

std::optional<std::vector<std::string>> Utf8Maker::makeAll(
    const std::vector<std::string_view>& cp932) {
  // Tests whether an offset was found, not its value, so a control byte at offset 0 counts too.
  for (std::string_view t : cp932)
    if (firstControlByte(t)) return std::nullopt;
  return convertJoined(toUtf8_, cp932);
}

// Control bytes are not looked for here, unlike in makeAll; only bytes where the conversion stops
// are recorded.
Utf8Text Utf8Maker::make(std::string_view cp932) {
  Utf8Text out;
  out.bytes.reserve(cp932.size() * 3 / 2);
  std::size_t done = 0;
  std::string_view rest = cp932;
  while (!rest.empty()) {
    const Iconv::Result r = toUtf8_.convert(rest, out.bytes);
    if (r.stop == Iconv::Stop::End) break;
    // Offsets refer to the whole text: a stop after 2 bytes records 2 and sets done to 3, and a
    // further stop after 1 byte records 4. Just one byte is dropped, so the next one may still
    // start a character.
    out.invalid.push_back(done + r.used);
    rest.remove_prefix(r.used + 1);
    done += r.used + 1;
  }
  return out;
}

}  // namespace quorle::tools
