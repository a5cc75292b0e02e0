#pragma once
// A CP932 input read so that every character comes back as the bytes it
// was. CP932 gives some characters two or three codes (NEC's row 13, the
// NEC-selected IBM extensions and the IBM extensions hold the same
// characters: ∵ is 81E6, 879A and FA5B); Unicode has one code point for
// each, and the way back to CP932 gives one of the codes. A character whose
// code would not come back so is carried through the formats' UTF-8 readers
// as a stand-in, a code point of the Supplementary Private Use Area-A that
// no CP932 text decodes to, and made its own code again at the end.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "tools/text.h"

namespace quorle::tools {

struct Cp932Decoded {
  std::string utf8;                         // the stand-ins in it
  std::optional<std::size_t> invalidAt;     // the first byte that starts no CP932 character
  bool standIns = false;                    // utf8 holds at least one
};
Cp932Decoded decodeCp932Exactly(std::string_view cp932);

// A text of the set (CP932) as UTF-8 with a stand-in for each code that
// UTF-8 would not give back, for a document to be written in CP932; nothing
// when a byte starts no CP932 character.
std::optional<std::string> cp932ToUtf8WithStandIns(std::string_view cp932);
// Such a document made CP932, each stand-in its own code again; nothing
// when it has a character CP932 lacks.
std::optional<std::string> utf8WithStandInsToCp932(std::string_view utf8);
// The text holds a code that UTF-8 would not give back.
bool hasCodesNotComingBack(std::string_view cp932);

// One text of such an input made CP932 as Cp932Maker::make makes it, each
// stand-in its own code again; the problems' offsets are in the UTF-8 text.
Cp932Text makeCp932Exactly(Cp932Maker& maker, std::string_view utf8);

}  // namespace quorle::tools
