#pragma once
// The terminal's input bytes to the console's key codes.
//
// Characters come in the locale's character set and become CP932 bytes
// (one or two codes); the keys that give no character come as escape
// sequences (those terminfo names for this terminal, and the common xterm,
// rxvt, linux-console and VT forms) and become the console's key codes
// (platform/key_codes.h): Home, Shift+Home and Clear, the four arrows,
// Insert, Delete, Backspace. F1 is the help key, F10 and Alt+Space open the
// copy menu. Every other key without a character gives nothing: a CSI or
// SS3 sequence that names no key the console has is read whole (the table
// of platform/key_sequences.h), as is one cut short or broken off.
//
// An Escape with nothing behind it for a short while is the key Escape; so
// is an Escape followed by what starts no sequence (a character other than
// the backslash of ST, a control key, another Escape), and what follows it
// is then read on its own. Escape and "y" typed within the Escape delay are
// the two keys, and so is Alt+y on a terminal that sends Alt as an Escape
// before the key.
//
// The terminal's control strings (OSC, DCS, APC, PM and SOS: ESC ], ESC P,
// ESC _, ESC ^ and ESC X, or their 8-bit C1 forms where the character set
// has them, as U+0090 and its neighbours in UTF-8 and as single bytes in
// EUC-JP) give nothing, up to and with their end: BEL, ST (ESC \, or the
// character set's C1 ST), or an Escape that starts something else. Pasted
// or sent as a reply, their text is never typed. A string whose bytes stop
// coming for the Escape delay before its end is over: what comes after it
// is typed again (so that Alt+] and the like never swallow the keys after
// them).
//
// No terminal needed: bytes and the time they came in, decoded input out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal_text.h"

namespace quorle::platform {

// What one key of the terminal does.
struct KeyAction {
  enum class Kind : std::uint8_t { Nothing, Code, Help, Menu };
  Kind kind = Kind::Nothing;
  std::uint8_t code = 0;
  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// A key sequence the terminal's description names (kcuu1, khome, kf1...).
struct TerminalKey {
  std::string sequence;
  KeyAction action;
};

struct DecodedInput {
  enum class Kind : std::uint8_t {
    Key,          // code: one key code (a double-byte character is two)
    Help,         // F1
    Menu,         // the copy menu's key
    Refused,      // a character CP932 cannot hold: beep, nothing queued
    DoubleClick,  // a second press of a mouse button on the same cell
  };
  Kind kind = Kind::Key;
  std::uint8_t code = 0;
  friend bool operator==(const DecodedInput&, const DecodedInput&) = default;
};

class KeyDecoder {
 public:
  static constexpr int kEscapeDelayMs = 50;
  static constexpr int kDoubleClickMs = 500;

  // `codeset` is the terminal's character set; `keys` the sequences of the
  // terminal's description, tried before the built-in forms.
  KeyDecoder(std::string_view codeset, std::vector<TerminalKey> keys,
             int escapeDelayMs = kEscapeDelayMs);

  // Bytes read at nowMs; what they complete is appended to `out`. Bytes
  // that may still become more (a lone Escape, a cut sequence, the first
  // bytes of a character) wait.
  void feed(std::string_view bytes, std::uint64_t nowMs, std::vector<DecodedInput>& out);

  // While bytes wait, or a control string is open: the time at which they
  // are decided.
  std::optional<std::uint64_t> deadline() const;
  // Decides waiting bytes whose time has come: a lone ESC is the key Escape,
  // a cut sequence is dropped, the first bytes of a character are refused,
  // an open control string is over.
  void expire(std::uint64_t nowMs, std::vector<DecodedInput>& out);

 private:
  enum class Parse { Done, NeedMore, NoMatch };
  struct MouseReport {
    int button = 0, column = 0, row = 0;
  };
  struct Result {
    Parse parse = Parse::NoMatch;
    std::size_t length = 0;
    std::optional<DecodedInput> input;
    std::optional<MouseReport> press;  // counted only when the result is taken
    bool skipsOn = false;              // an overlong sequence goes on after it
    bool opensString = false;          // a control string starts after it
  };

  void decode(std::uint64_t nowMs, std::vector<DecodedInput>& out, bool decideNow);
  std::size_t skipString(std::string_view bytes);
  Result matchTable(std::string_view bytes, bool decideNow) const;
  Result parseEscape(std::string_view bytes);
  Result parseCsi(std::string_view bytes);
  Result parseSs3(std::string_view bytes) const;
  std::optional<DecodedInput> mousePress(int button, int column, int row, std::uint64_t nowMs);

  InputCharConverter chars_;
  std::vector<TerminalKey> keys_;
  int escapeDelayMs_;
  std::string pending_;
  std::uint64_t pendingSince_ = 0;
  bool skipping_ = false;  // inside an overlong sequence
  // Inside a control string: how many bytes of the character set's C1 ST
  // (`stringTerminator_`, empty when it has none) have come so far.
  bool inString_ = false;
  std::size_t terminatorMatched_ = 0;
  std::string stringTerminator_;

  struct Press {
    int button = -1, column = 0, row = 0;
    std::uint64_t at = 0;
  };
  Press lastPress_;
};

}  // namespace quorle::platform
