#include "platform/terminal_keys.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/key_codes.h"
#include "platform/key_sequences.h"
#include "runtime/iconv.h"

namespace quorle::platform {
namespace {

// Bytes the terminal sends: ESC starts a key's sequence; DEL is what the
// Backspace key sends on most terminals.
constexpr char kEsc = '\x1B';
constexpr char kDel = '\x7F';
constexpr char kBel = '\x07';
constexpr std::size_t kLongestSequence = 64;

DecodedInput key(std::uint8_t code) { return DecodedInput{DecodedInput::Kind::Key, code}; }
DecodedInput help() { return DecodedInput{DecodedInput::Kind::Help, 0}; }
DecodedInput menu() { return DecodedInput{DecodedInput::Kind::Menu, 0}; }

std::vector<int> parameters(std::string_view text) {
  std::vector<int> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view field = text.substr(start, end - start);
    field = field.substr(0, field.find(':'));
    int value = 0;
    for (char c : field) {
      if (c < '0' || c > '9') break;
      value = value * 10 + (c - '0');
      if (value > 100000) break;
    }
    out.push_back(value);
    start = end + 1;
  }
  return out;
}

// The modifier parameter of xterm's key reports: 1 + shift 1, alt 2, ctrl 4.
bool shiftIn(int modifiers) { return modifiers > 1 && ((modifiers - 1) & 1); }
bool altIn(int modifiers) { return modifiers > 1 && ((modifiers - 1) & 2); }
bool ctrlIn(int modifiers) { return modifiers > 1 && ((modifiers - 1) & 4); }

// A character key reported with its modifiers (xterm's modifyOtherKeys and
// the CSI u form).
std::optional<DecodedInput> characterKey(int code, int modifiers) {
  if (altIn(modifiers)) return std::nullopt;
  if (ctrlIn(modifiers)) {
    if (code >= 0x40 && code <= 0x7F) return key(static_cast<std::uint8_t>(code & 0x1F));
    if (code == ' ') return key(0);
    return std::nullopt;
  }
  if (code == kDel) return key(keys::Backspace);
  if (code >= 0 && code < 0x7F) return key(static_cast<std::uint8_t>(code));
  return std::nullopt;
}

// Parameter n of a sequence, or the fallback when it is missing or 0.
int parameter(const std::vector<int>& p, std::size_t n, int fallback) {
  return n < p.size() && p[n] != 0 ? p[n] : fallback;
}

std::optional<DecodedInput> input(const KeyAction& action) {
  switch (action.kind) {
    case KeyAction::Kind::Nothing: return std::nullopt;
    case KeyAction::Kind::Code: return key(action.code);
    case KeyAction::Kind::Help: return help();
    case KeyAction::Kind::Menu: return menu();
  }
  return std::nullopt;
}

// The key of a sequence of the form with this final byte and these
// parameters (the first of them tells keys of one final byte apart) and
// modifiers, by the table of key sequences; nothing for a sequence it does
// not have.
std::optional<DecodedInput> lookUp(KeySequence::Form form, char final, const std::vector<int>& p,
                                   int modifiers) {
  const int number = parameter(p, 0, 0);
  for (const KeySequence& s : kKeySequences) {
    if (s.form != form || s.final != final) continue;
    if (s.number != KeySequence::kAnyNumber && s.number != number) continue;
    switch (s.modified) {
      case KeySequence::Modified::Never: return input(s.action);
      case KeySequence::Modified::ShiftClears:
        return shiftIn(modifiers) ? key(keys::Clear) : input(s.action);
      case KeySequence::Modified::Character:
        return characterKey(parameter(p, s.parameter, 0), modifiers);
    }
  }
  return std::nullopt;
}

// The C1 controls that open a control string: DCS, SOS, OSC, PM, APC.
bool opensString(char32_t c1) {
  return c1 == 0x90 || c1 == 0x98 || c1 == 0x9D || c1 == 0x9E || c1 == 0x9F;
}

// ST, the C1 control that ends a control string, in the character set:
// nothing when the set has no C1 controls (Shift-JIS, whose bytes
// 0x80..0x9F are lead bytes, or ASCII).
std::string c1StringTerminator(std::string_view codeset) {
  std::optional<Iconv> fromCodePoints = Iconv::open(iconvCharset(codeset), kCodePoints);
  std::string out;
  if (!fromCodePoints || fromCodePoints->convert(std::string_view("\x9C\0\0\0", 4), out).stop !=
                             Iconv::Stop::End) {
    return {};
  }
  return out;
}

}  // namespace

KeyDecoder::KeyDecoder(std::string_view codeset, std::vector<TerminalKey> keys, int escapeDelayMs)
    : chars_(codeset), escapeDelayMs_(escapeDelayMs),
      stringTerminator_(c1StringTerminator(codeset)) {
  // Only sequences that cannot be typed characters: an Escape sequence, or
  // one control byte (Backspace as ^H or ^?).
  for (TerminalKey& k : keys) {
    const std::string& s = k.sequence;
    bool escape = s.size() >= 2 && s[0] == kEsc;
    bool control = s.size() == 1 && (static_cast<unsigned char>(s[0]) < 0x20 || s[0] == kDel) &&
                   s[0] != kEsc;
    if (escape || control) keys_.push_back(std::move(k));
  }
}

std::optional<std::uint64_t> KeyDecoder::deadline() const {
  if (pending_.empty() && !inString_) return std::nullopt;
  return pendingSince_ + static_cast<std::uint64_t>(escapeDelayMs_);
}

void KeyDecoder::feed(std::string_view bytes, std::uint64_t nowMs, std::vector<DecodedInput>& out) {
  pending_.append(bytes);
  pendingSince_ = nowMs;
  decode(nowMs, out, false);
}

void KeyDecoder::expire(std::uint64_t nowMs, std::vector<DecodedInput>& out) {
  const std::optional<std::uint64_t> due = deadline();
  if (!due || nowMs < *due) return;
  // A control string that stopped coming is over; it gave nothing. So is
  // one that the waiting bytes open: nothing came after them in time.
  inString_ = false;
  decode(nowMs, out, true);
  inString_ = false;
}

// The bytes of an open control string up to its end, or all of them; the
// string is closed when its end is among them. An Escape ends it too but is
// not taken: it starts what follows (ESC \ is then a sequence that gives
// nothing).
std::size_t KeyDecoder::skipString(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    if (b == kEsc || b == kBel) {
      inString_ = false;
      return b == kBel ? i + 1 : i;
    }
    if (stringTerminator_.empty()) continue;
    if (b == stringTerminator_[terminatorMatched_]) {
      if (++terminatorMatched_ == stringTerminator_.size()) {
        inString_ = false;
        return i + 1;
      }
    } else {
      terminatorMatched_ = b == stringTerminator_[0] ? 1 : 0;
    }
  }
  return bytes.size();
}

void KeyDecoder::decode(std::uint64_t nowMs, std::vector<DecodedInput>& out, bool decideNow) {
  std::size_t used = 0;
  while (used < pending_.size()) {
    if (inString_) {
      used += skipString(std::string_view(pending_).substr(used));
      continue;
    }
    if (skipping_) {
      // The rest of an overlong sequence: its parameter and intermediate
      // bytes, then its final byte.
      auto b = static_cast<unsigned char>(pending_[used]);
      if ((b >= 0x40 && b <= 0x7E) || b == '$') {
        ++used;
        skipping_ = false;
      } else if (b >= 0x20 && b <= 0x3F) {
        ++used;
      } else {
        skipping_ = false;
      }
      continue;
    }
    std::string_view rest = std::string_view(pending_).substr(used);
    auto first = static_cast<unsigned char>(rest[0]);
    // The table holds only sequences that begin with Escape or are one
    // control byte: a typed character is never looked up in it.
    Result r = first < 0x20 || first == static_cast<unsigned char>(kDel) ? matchTable(rest, decideNow)
                                                                          : Result{};
    if (r.parse != Parse::Done) {
      Result builtIn;
      if (first == static_cast<unsigned char>(kEsc)) {
        builtIn = parseEscape(rest);
      } else if (first < 0x20 || first == kDel) {
        // A control byte is the key of the same code.
        builtIn.parse = Parse::Done;
        builtIn.length = 1;
        builtIn.input = key(first == kDel ? keys::Backspace : first);
      } else {
        InputChar c = chars_.next(rest);
        if (c.status == InputChar::Status::Unmappable && opensString(c.codePoint)) {
          // The 8-bit form of a control string's start.
          used += c.length;
          inString_ = true;
          terminatorMatched_ = 0;
          continue;
        }
        switch (c.status) {
          case InputChar::Status::Ok:
            for (char b : c.cp932) out.push_back(key(static_cast<std::uint8_t>(b)));
            used += c.length;
            continue;
          case InputChar::Status::Incomplete:
            builtIn.parse = Parse::NeedMore;
            break;
          case InputChar::Status::Invalid:
          case InputChar::Status::Unmappable:
            builtIn.parse = Parse::Done;
            builtIn.length = c.length;
            builtIn.input = DecodedInput{DecodedInput::Kind::Refused, 0};
            break;
        }
      }
      // A sequence of the table that is still being completed wins over a
      // shorter built-in reading.
      if (r.parse == Parse::NeedMore && !decideNow) builtIn.parse = Parse::NeedMore;
      r = builtIn;
    }

    if (r.parse == Parse::NeedMore) {
      if (!decideNow) break;
      // Its time has come: a lone Escape is the key; the start of a cut
      // sequence is dropped; the first bytes of a character are refused.
      if (first == static_cast<unsigned char>(kEsc)) {
        if (rest.size() == 1) out.push_back(key(keys::Escape));
      } else {
        out.push_back(DecodedInput{DecodedInput::Kind::Refused, 0});
      }
      used = pending_.size();
      break;
    }
    if (r.parse == Parse::NoMatch) {
      // Not a sequence of any form: drop the Escape, read on after it.
      r.length = 1;
      r.input.reset();
    }
    if (r.press) r.input = mousePress(r.press->button, r.press->column, r.press->row, nowMs);
    if (r.skipsOn) skipping_ = true;
    if (r.opensString) {
      inString_ = true;
      terminatorMatched_ = 0;
    }
    if (r.input) out.push_back(*r.input);
    used += std::max<std::size_t>(r.length, 1);
  }
  pending_.erase(0, used);
}

KeyDecoder::Result KeyDecoder::matchTable(std::string_view bytes, bool decideNow) const {
  Result r;
  std::size_t best = 0;
  for (const TerminalKey& k : keys_) {
    const std::string& s = k.sequence;
    if (bytes.size() >= s.size()) {
      if (bytes.substr(0, s.size()) == s && s.size() > best) {
        best = s.size();
        r.parse = Parse::Done;
        r.length = s.size();
        r.input = input(k.action);
      }
    }
  }
  // Bytes that may still become a longer sequence of the table wait for it
  // (until their time has come): the longer one wins however reads cut it.
  for (const TerminalKey& k : keys_) {
    if (k.sequence.size() > bytes.size() && std::string_view(k.sequence).substr(0, bytes.size()) == bytes) {
      if (!decideNow) r.parse = Parse::NeedMore;
    }
  }
  return r;
}

KeyDecoder::Result KeyDecoder::parseEscape(std::string_view bytes) {
  Result r;
  if (bytes.size() < 2) {
    r.parse = Parse::NeedMore;
    return r;
  }
  auto second = static_cast<unsigned char>(bytes[1]);
  if (second == '[') return parseCsi(bytes);
  if (second == 'O') return parseSs3(bytes);
  r.parse = Parse::Done;
  if (second == ']' || second == 'P' || second == '_' || second == '^' || second == 'X') {
    // OSC, DCS, APC, PM, SOS: a control string follows.
    r.length = 2;
    r.opensString = true;
    return r;
  }
  if (second == ' ') {
    r.length = 2;
    r.input = menu();  // Alt+Space
    return r;
  }
  if (second == '\\') {
    // ST, the end of a control string (the string ended at its Escape).
    r.length = 2;
    return r;
  }
  // Escape, then what starts no sequence: a second Escape, a character, a
  // control key (Escape and a key typed within the delay, or Alt with a key
  // on a terminal that sends it so). The first Escape is the key Escape;
  // what follows is read anew.
  r.length = 1;
  r.input = key(keys::Escape);
  return r;
}

KeyDecoder::Result KeyDecoder::parseCsi(std::string_view bytes) {
  Result r;
  std::size_t i = 2;
  if (i >= bytes.size()) {
    r.parse = Parse::NeedMore;
    return r;
  }
  if (bytes[i] == 'M') {
    // The old mouse report: ESC [ M, then button, column and row as bytes.
    if (bytes.size() < 6) {
      r.parse = Parse::NeedMore;
      return r;
    }
    int button = static_cast<unsigned char>(bytes[3]) - 32;
    int column = static_cast<unsigned char>(bytes[4]) - 33;
    int row = static_cast<unsigned char>(bytes[5]) - 33;
    r.parse = Parse::Done;
    r.length = 6;
    if ((button & 3) != 3 && !(button & 32) && !(button & 64)) {
      r.press = MouseReport{button & 3, column, row};
    }
    return r;
  }

  // The sequence's parts: a private marker, parameters, intermediate bytes
  // and the final byte.
  char marker = 0;
  if (bytes[i] >= 0x3C && bytes[i] <= 0x3F) marker = bytes[i++];
  std::size_t paramStart = i;
  while (i < bytes.size() && i < kLongestSequence && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  std::size_t paramEnd = i;
  char last = 0;
  bool intermediates = false;
  while (i < bytes.size() && i < kLongestSequence) {
    char c = bytes[i];
    if (c == '$' && !intermediates && marker == 0) {
      last = '$';  // rxvt's shifted keys end in '$'
      break;
    }
    if (c >= 0x20 && c <= 0x2F) {
      intermediates = true;
      ++i;
      continue;
    }
    last = c;
    break;
  }
  if (i >= kLongestSequence) {
    // No key is this long: what came is dropped, and the rest of it up to
    // its final byte as it comes (however the reads cut it).
    r.parse = Parse::Done;
    r.length = kLongestSequence;
    r.skipsOn = true;
    return r;
  }
  if (i >= bytes.size()) {
    r.parse = Parse::NeedMore;
    return r;
  }
  r.parse = Parse::Done;
  if ((last < 0x40 || last > 0x7E) && last != '$') {
    // Broken off by a byte that cannot be in it: drop what came so far.
    r.length = i;
    return r;
  }
  r.length = i + 1;
  if (last == '[') {
    // The linux console's function keys: ESC [ [ and a letter.
    if (i + 1 >= bytes.size()) {
      r.parse = Parse::NeedMore;
      return r;
    }
    r.length = i + 2;
    r.input = lookUp(KeySequence::Form::LinuxConsole, bytes[i + 1], {}, 1);
    return r;
  }

  std::vector<int> p = parameters(bytes.substr(paramStart, paramEnd - paramStart));
  if (marker == '<') {
    // SGR mouse report: button;column;row, M pressed, m released.
    if (last == 'M' && !intermediates) {
      int button = p.empty() ? 0 : p[0];
      if (!(button & 32) && !(button & 64) && (button & 3) != 3) {
        r.press = MouseReport{button & 3, parameter(p, 1, 1) - 1, parameter(p, 2, 1) - 1};
      }
    }
    return r;
  }
  if (marker != 0 || intermediates) return r;  // replies and private forms
  // xterm's modifiers are the second parameter.
  r.input = lookUp(KeySequence::Form::Csi, last, p, parameter(p, 1, 1));
  return r;
}

KeyDecoder::Result KeyDecoder::parseSs3(std::string_view bytes) const {
  Result r;
  std::size_t i = 2;
  while (i < bytes.size() && i < 8 && ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';')) ++i;
  if (i >= bytes.size()) {
    r.parse = Parse::NeedMore;
    return r;
  }
  r.parse = Parse::Done;
  char last = bytes[i];
  if (last < 0x40 || last > 0x7E) {
    r.length = 2;
    return r;
  }
  r.length = i + 1;
  std::vector<int> p = parameters(bytes.substr(2, i - 2));
  // The modifiers, where given, are the last parameter.
  r.input = lookUp(KeySequence::Form::Ss3, last, {}, p.back() != 0 ? p.back() : 1);
  return r;
}

std::optional<DecodedInput> KeyDecoder::mousePress(int button, int column, int row,
                                                   std::uint64_t nowMs) {
  const Press& last = lastPress_;
  bool second = last.button == button && last.row == row && std::abs(last.column - column) <= 1 &&
                nowMs - last.at <= static_cast<std::uint64_t>(kDoubleClickMs);
  if (second) {
    lastPress_ = Press{};
    return DecodedInput{DecodedInput::Kind::DoubleClick, 0};
  }
  lastPress_ = Press{button, column, row, nowMs};
  return std::nullopt;
}

}  // namespace quorle::platform
