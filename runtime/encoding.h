#pragma once
// Conversion between UTF-8 and code page 932, for the program's own fixed
// texts (kept readable in the source) and for tests that show screens as
// UTF-8. Only the terminal converts to and from the user's locale.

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

}  // namespace quorle
