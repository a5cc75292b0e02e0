#pragma once
// Code page 932: its bytes, how text steps from one character to the next,
// and conversion between UTF-8 and CP932 for the program's own fixed texts
// (kept readable in the source) and for tests that show screens as UTF-8.
// Only the terminal converts to and from the user's locale.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorle {

// Throws std::invalid_argument when the text has a character CP932 lacks.
std::string utf8ToCp932(std::string_view utf8);

// Bytes that are not valid CP932 become U+FFFD.
std::string cp932ToUtf8(std::string_view cp932);

// A Shift-JIS lead byte: 0x81..0x9F and 0xE0..0xFC.
constexpr bool isLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// A CP932 trail byte: 0x40..0x7E and 0x80..0xFC.
constexpr bool isTrailByte(unsigned char b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// --- Stepping through text as the console lays it out ---
// A character is a lead byte with the byte after it, whatever that byte is
// (two bytes, two cells), or any other byte alone (one byte, one cell). A
// lead byte with nothing after it stands alone. Every walk starts at the
// first byte: a trail byte may look like a lead byte.

// The length of the character that starts with `first`, with `available`
// bytes from it to the end (at least 1): 1 or 2.
constexpr std::size_t characterLength(unsigned char first, std::size_t available) {
  return isLeadByte(first) && available > 1 ? 2 : 1;
}

// The length of the character that starts at `at` (< text.size()): 1 or 2.
constexpr std::size_t characterLength(std::string_view text, std::size_t at) {
  return characterLength(static_cast<unsigned char>(text[at]), text.size() - at);
}

// Where the last character that starts before `at` starts, walking from the
// first byte; 0 when `at` is 0. With `at` at a character's start, the start
// of the character before it.
constexpr std::size_t previousCharacter(std::string_view text, std::size_t at) {
  std::size_t i = 0, previous = 0;
  while (i < at) {
    previous = i;
    i += characterLength(text, i);
  }
  return previous;
}

// How many bytes from the start of the text fill at most `cells` cells
// without splitting a character.
constexpr std::size_t fittingBytes(std::string_view text, std::size_t cells) {
  std::size_t keep = 0;
  while (keep < text.size()) {
    const std::size_t length = characterLength(text, keep);
    if (keep + length > cells) break;
    keep += length;
  }
  return keep;
}

// --- Stepping as a character is shown ---
// A lead byte followed by a trail byte: one double-byte character. A lead
// byte before anything else is no character by itself.
constexpr bool isDoubleByte(unsigned char lead, unsigned char trail) {
  return isLeadByte(lead) && isTrailByte(trail);
}

// A double-byte character at `at` (< text.size()).
constexpr bool isDoubleByteAt(std::string_view text, std::size_t at) {
  return at + 1 < text.size() && isDoubleByte(static_cast<unsigned char>(text[at]),
                                               static_cast<unsigned char>(text[at + 1]));
}

}  // namespace quorle
