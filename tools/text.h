#pragma once
// Text between the set's CP932 bytes, the exchange formats' Unicode (UTF-8)
// and the user's locale, for the tools.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/iconv.h"

namespace quorle::tools {

// The text with its capital letters made small (a name given in any case).
std::string lowered(std::string_view text);

// The locale's character set, as nl_langinfo(CODESET) names it.
std::string localeCodeset();

// A byte that must never reach a terminal as it is: C0 controls and DEL.
constexpr bool isControlByte(unsigned char b) { return b < 0x20 || b == 0x7F; }

// The offset of the text's first control byte, or nothing.
std::optional<std::size_t> firstControlByte(std::string_view text);

// "\x1B" for the byte 1B.
std::string escapedByte(unsigned char b);

// Shows text in a character set (the locale's) so that a terminal shows
// every byte as something visible: control bytes and bytes that are no
// character as \xNN, characters the character set lacks as \uXXXX.
class Display {
 public:
  // For the locale's character set.
  Display();
  explicit Display(std::string_view codeset);

  // CP932 text.
  std::string cp932(std::string_view text);
  // UTF-8 text (the messages' arguments that come from the input).
  std::string utf8(std::string_view text);
  // Bytes already in the character set (names given on the command line):
  // only the control characters are escaped, C0, DEL and C1 (U+0080 to
  // U+009F, as a character of the locale's set or a UTF-8 sequence), a
  // lone byte 80 to 9F too.
  static std::string localeText(std::string_view text);

 private:
  std::string fromUtf8(std::string_view text);

  bool utf8Locale_;
  Iconv fromCp932_;                 // CP932 to UTF-8
  std::optional<Iconv> toLocale_;   // UTF-8 to the locale, unless it is UTF-8
};

// --- UTF-8 ---

// The length of the UTF-8 sequence at `at`, or 0 when the bytes there are no
// well-formed sequence (overlong forms, surrogates and values above U+10FFFF
// included).
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);
// The offset of the first byte that is no part of a well-formed sequence,
// or nothing.
std::optional<std::size_t> firstInvalidUtf8(std::string_view text);
// The code point of the well-formed sequence at `at`.
char32_t utf8CodePoint(std::string_view text, std::size_t at);
// "U+3042".
std::string codePointName(char32_t c);

// Where an offset of an input lies: line and column, both from 1; the
// column counts the characters (UTF-8 sequences, a stray byte counting as
// one) from the start of the line.
struct LineColumn {
  std::size_t line = 1;
  std::size_t column = 1;
};

// Line starts of a text, for turning offsets into lines and columns; a line
// ends after each LF. Finding a place costs a search of the lines and a few
// characters' walk whatever the line's length and in whatever order the
// offsets come: the walk goes on from the place found last when the offset
// lies after it on its line, else from the nearest of the places the first
// long walk noted along every line (once, in one pass over the text).
class LineMap {
 public:
  explicit LineMap(std::string_view text);
  LineColumn at(std::size_t offset) const;
  std::size_t lineOf(std::size_t offset) const;

 private:
  struct Mark {
    std::size_t offset;
    std::size_t column;
  };
  void noteMarks() const;

  std::string_view text_;
  std::vector<std::size_t> starts_;
  mutable Mark last_{0, 1};  // the place found last
  mutable std::size_t lastLine_ = 1;
  mutable std::vector<Mark> marks_;  // every kMarkEvery characters of each line
  mutable bool marked_ = false;
};

// --- CP932 from Unicode ---

// One text of an exchange format made CP932, and what stood in the way.
struct Cp932Text {
  std::string bytes;  // the characters that have a CP932 form
  enum class Kind { Unmappable, Control, LineBreak };
  struct Problem {
    Kind kind;
    std::size_t offset;  // in the UTF-8 text
    char32_t character;
  };
  std::vector<Problem> problems;
};

class Cp932Maker {
 public:
  Cp932Maker();
  Cp932Text make(std::string_view utf8);
  // Every text at once, when none of them holds a control character, a line
  // break or a character CP932 lacks (else nothing: make tells which).
  std::optional<std::vector<std::string>> makeAll(const std::vector<std::string_view>& utf8);

 private:
  Iconv toCp932_;
};

// --- Unicode from CP932 ---

// One text of the set in UTF-8, and where it is no CP932 (the byte offsets
// in the CP932 text of the bytes that start no character).
struct Utf8Text {
  std::string bytes;
  std::vector<std::size_t> invalid;
};

class Utf8Maker {
 public:
  Utf8Maker();
  Utf8Text make(std::string_view cp932);
  // Every text at once, when none of them holds a control byte or a byte
  // that is no CP932 (else nothing: make tells which).
  std::optional<std::vector<std::string>> makeAll(const std::vector<std::string_view>& cp932);

 private:
  Iconv toUtf8_;
};

}  // namespace quorle::tools
