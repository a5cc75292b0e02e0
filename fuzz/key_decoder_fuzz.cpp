// The terminal's key decoder over arbitrary input bytes, in the character
// sets a terminal may use, with and without a terminal description's key
// sequences (arbitrary ones included: the description comes from outside).
//
//   - The same bytes give the same keys however the reads cut them (all at
//     one moment, before the Escape delay runs out).
//   - Nothing waits for ever: once the deadline has passed, expire decides
//     every waiting byte.
//   - A double-byte character comes as two key codes, a lead byte followed by
//     a trail byte; a lead byte never comes alone (the line editor would
//     join it with the next key).
//   - Printable ASCII without Escape, in UTF-8 or ASCII, is its own codes.
//   - A control string gives nothing up to its end: the bytes inside one
//     (less those that would end it) between two letters give the two
//     letters, however the reads cut them.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/key_codes.h"
#include "platform/terminal_keys.h"
#include "runtime/encoding.h"

namespace {

namespace keys = quorle::keys;
using quorle::fuzz::hexBytes;
using quorle::platform::DecodedInput;
using quorle::platform::KeyAction;
using quorle::platform::KeyDecoder;
using quorle::platform::TerminalKey;

constexpr std::array<const char*, 4> kCodesets = {"UTF-8", "SHIFT_JIS", "EUC-JP",
                                                  "ANSI_X3.4-1968"};

KeyAction code(std::uint8_t c) { return KeyAction{KeyAction::Kind::Code, c}; }

// The keys an xterm's description names.
std::vector<TerminalKey> xtermKeys() {
  return {{"\x1bOA", code(keys::Up)},
          {"\x1bOB", code(keys::Down)},
          {"\x1bOC", code(keys::Right)},
          {"\x1bOD", code(keys::Left)},
          {"\x1bOH", code(keys::Home)},
          {"\x1b[1;2H", code(keys::Clear)},
          {"\x1b[2~", code(keys::Insert)},
          {"\x1b[3~", code(keys::Delete)},
          {"\x7f", code(keys::Backspace)},
          {"\x1bOP", {KeyAction::Kind::Help, 0}},
          {"\x1b[21~", {KeyAction::Kind::Menu, 0}},
          {"\x1b[15~", {KeyAction::Kind::Nothing, 0}}};
}

std::string describe(const std::vector<DecodedInput>& out) {
  std::string s;
  for (const DecodedInput& d : out) {
    s += std::to_string(static_cast<int>(d.kind)) + ":" + std::to_string(d.code) + " ";
  }
  return s;
}

// The keys of the bytes fed in reads cut at `cuts` (positions taken modulo
// the length), all at one moment, then decided after their deadline.
std::vector<DecodedInput> decodeInPieces(const char* codeset,
                                         const std::vector<TerminalKey>& described,
                                         std::string_view bytes, std::vector<std::size_t> cuts,
                                         std::uint64_t now, std::uint64_t later,
                                         const std::string& about) {
  std::vector<DecodedInput> out;
  KeyDecoder decoder(codeset, described);
  for (std::size_t& c : cuts) c = bytes.empty() ? 0 : c % (bytes.size() + 1);
  std::sort(cuts.begin(), cuts.end());
  std::size_t at = 0;
  for (std::size_t c : cuts) {
    decoder.feed(bytes.substr(at, c - at), now, out);
    at = c;
  }
  decoder.feed(bytes.substr(at), now, out);
  decoder.expire(later, out);
  FUZZ_CHECK(!decoder.deadline(), about + ": bytes still wait after their deadline");
  return out;
}

void checkPairs(const std::vector<DecodedInput>& out, const std::string& about) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i].kind != DecodedInput::Kind::Key || !quorle::isLeadByte(out[i].code)) continue;
    FUZZ_CHECK(i + 1 < out.size() && out[i + 1].kind == DecodedInput::Kind::Key &&
                   quorle::isTrailByte(out[i + 1].code),
               about + ": a lead byte without its trail byte: " + describe(out));
    ++i;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const char* codeset = kCodesets[in.ConsumeIntegralInRange<std::size_t>(0, kCodesets.size() - 1)];
  std::vector<TerminalKey> described;
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 1:
      described = xtermKeys();
      break;
    case 2: {  // a description with sequences of any bytes
      static constexpr std::uint8_t kCodes[] = {keys::Home,  keys::Clear,  keys::Left,
                                                keys::Right, keys::Up,     keys::Down,
                                                keys::Insert, keys::Delete, keys::Backspace};
      const int n = in.ConsumeIntegralInRange(0, 4);
      for (int i = 0; i < n; ++i) {
        TerminalKey k;
        k.sequence = in.ConsumeRandomLengthString(8);
        const int kind = in.ConsumeIntegralInRange(0, 3);
        k.action.kind = static_cast<KeyAction::Kind>(kind);
        if (k.action.kind == KeyAction::Kind::Code) {
          k.action.code = kCodes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kCodes) - 1)];
        }
        described.push_back(std::move(k));
      }
      break;
    }
    default:
      break;
  }
  // Where the reads cut the bytes: up to 16 cut points.
  std::vector<std::size_t> cuts(in.ConsumeIntegralInRange<std::size_t>(0, 16));
  for (std::size_t& c : cuts) c = in.ConsumeIntegral<std::uint16_t>();
  std::sort(cuts.begin(), cuts.end());
  const std::string bytes = in.ConsumeRemainingBytesAsString();
  const std::string about = std::string(codeset) + ", " + std::to_string(described.size()) +
                            " described keys, bytes " + hexBytes(bytes, 96);

  constexpr std::uint64_t kNow = 1000;
  constexpr std::uint64_t kLater = kNow + 60000;

  // In one read.
  std::vector<DecodedInput> whole;
  {
    KeyDecoder decoder(codeset, described);
    decoder.feed(bytes, kNow, whole);
    if (auto d = decoder.deadline()) {
      FUZZ_CHECK(*d >= kNow && *d <= kNow + 1000, about + ": a deadline far off");
    }
    decoder.expire(kLater, whole);
    FUZZ_CHECK(!decoder.deadline(), about + ": bytes still wait after their deadline");
  }
  checkPairs(whole, about);

  // Cut into several reads at the same moment.
  const std::vector<DecodedInput> pieces =
      decodeInPieces(codeset, described, bytes, cuts, kNow, kLater, about);
  FUZZ_CHECK(pieces == whole, about + ": the reads' cuts changed the keys: " + describe(whole) +
                                  "/ " + describe(pieces));

  // The bytes inside a control string, opened in one of the forms the
  // character set has (unless the description names a key that starts like
  // it).
  std::string inside;
  for (char c : bytes) {
    if (c != '\x07' && c != '\x1B' && c != '\x9C') inside.push_back(c);
  }
  const std::string_view set(codeset);
  std::vector<std::string> openings = {"\x1B]", "\x1BP", "\x1B_"};
  if (set == "UTF-8") openings.push_back("\xC2\x9D");
  if (set == "EUC-JP") openings.push_back("\x90");
  const std::string& opening = openings[bytes.size() % openings.size()];
  const bool startsLikeAKey =
      std::any_of(described.begin(), described.end(), [&](const TerminalKey& k) {
        return k.sequence.compare(0, 2, opening, 0, 2) == 0;
      });
  if (!startsLikeAKey) {
    const std::string wrapped = "a" + opening + inside + "\x07" "z";
    const std::vector<DecodedInput> keys =
        decodeInPieces(codeset, described, wrapped, cuts, kNow, kLater, about);
    const std::vector<DecodedInput> expected = {{DecodedInput::Kind::Key, 'a'},
                                                {DecodedInput::Kind::Key, 'z'}};
    FUZZ_CHECK(keys == expected, about + ": a control string's bytes came through: " +
                                     hexBytes(wrapped, 96) + " gave " + describe(keys));
  }

  // Each read after the delay has run out: whatever waited is decided
  // before the next bytes come.
  std::vector<DecodedInput> slow;
  {
    KeyDecoder decoder(codeset, described);
    std::uint64_t now = kNow;
    std::size_t at = 0;
    for (std::size_t c : cuts) {
      c = bytes.empty() ? 0 : c % (bytes.size() + 1);
      if (c < at) continue;
      decoder.feed(std::string_view(bytes).substr(at, c - at), now, slow);
      at = c;
      now += 1000;
      if (auto d = decoder.deadline(); d && *d <= now) decoder.expire(now, slow);
      FUZZ_CHECK(!decoder.deadline() || *decoder.deadline() > now,
                 about + ": a deadline passed and the bytes still wait");
    }
    decoder.feed(std::string_view(bytes).substr(at), now, slow);
    decoder.expire(now + 60000, slow);
    FUZZ_CHECK(!decoder.deadline(), about + ": bytes still wait after their deadline");
  }
  checkPairs(slow, about + " (slow reads)");

  const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  const std::string_view cs(codeset);
  if (ascii && described.empty() && (cs == "UTF-8" || cs == "ANSI_X3.4-1968")) {
    std::vector<DecodedInput> expected;
    for (char c : bytes) expected.push_back({DecodedInput::Kind::Key, static_cast<std::uint8_t>(c)});
    FUZZ_CHECK(whole == expected, about + ": printable ASCII did not come through as itself");
  }
  return 0;
}
