#pragma once
// The keys that come as sequences, in one table: for each key the terminfo
// capabilities that name its sequence in the terminal's description, and
// the common forms (xterm's, rxvt's, the linux console's, the VT's) read
// when the description does not name what came. A key more is a row more
// here, and its action in the console.
//
// The forms are CSI (ESC [, parameters, a final byte), SS3 (ESC O, a final
// byte) and the linux console's function keys (ESC [ [ and a letter). A row
// of a form matches the final byte, and for CSI rows that give a number
// also the first parameter (the n of ESC [ n ~). A CSI or SS3 sequence that
// no row matches gives nothing, as do the capabilities of the rows that
// give nothing: the keys without a character that the console has no code
// for are read whole, so that no part of them is typed.

#include <cstdint>
#include <string_view>

#include "platform/key_codes.h"
#include "platform/terminal_keys.h"

namespace quorle::platform {

struct KeySequence {
  enum class Form : std::uint8_t { Terminfo, Csi, Ss3, LinuxConsole };
  // What the key's modifiers make of it.
  enum class Modified : std::uint8_t {
    Never,        // the action whatever the modifiers
    ShiftClears,  // Home, and with Shift Clear
    Character,    // a character key reported with its modifiers: the
                  // character is the parameter at `parameter`
  };
  static constexpr int kAnyNumber = -1;

  Form form;
  std::string_view capability;  // Terminfo: the capability's name
  char final = 0;               // the others: the final byte
  int number = kAnyNumber;      // CSI: the first parameter, when it tells keys apart
  KeyAction action;
  Modified modified = Modified::Never;
  std::uint8_t parameter = 0;  // Modified::Character: where the character is
};

namespace key_rows {

constexpr KeyAction code(std::uint8_t c) { return KeyAction{KeyAction::Kind::Code, c}; }
inline constexpr KeyAction kHelp{KeyAction::Kind::Help, 0};
inline constexpr KeyAction kMenu{KeyAction::Kind::Menu, 0};
inline constexpr KeyAction kNothing{};
inline constexpr KeyAction kHome = code(keys::Home);

constexpr KeySequence terminfo(std::string_view capability, KeyAction action) {
  return {KeySequence::Form::Terminfo, capability, 0, KeySequence::kAnyNumber, action};
}
constexpr KeySequence csi(char final, KeyAction action,
                          KeySequence::Modified modified = KeySequence::Modified::Never) {
  return {KeySequence::Form::Csi, {}, final, KeySequence::kAnyNumber, action, modified};
}
constexpr KeySequence csi(int number, char final, KeyAction action,
                          KeySequence::Modified modified = KeySequence::Modified::Never) {
  return {KeySequence::Form::Csi, {}, final, number, action, modified};
}
constexpr KeySequence ss3(char final, KeyAction action,
                          KeySequence::Modified modified = KeySequence::Modified::Never) {
  return {KeySequence::Form::Ss3, {}, final, KeySequence::kAnyNumber, action, modified};
}
constexpr KeySequence linuxConsole(char final, KeyAction action) {
  return {KeySequence::Form::LinuxConsole, {}, final, KeySequence::kAnyNumber, action};
}
// A character key with its modifiers, the character in parameter n.
constexpr KeySequence csiCharacter(int number, char final, std::uint8_t n) {
  return {KeySequence::Form::Csi, {}, final, number, kNothing, KeySequence::Modified::Character,
          n};
}

inline constexpr auto kShiftClears = KeySequence::Modified::ShiftClears;

// Where two capabilities of a terminal send the same string, the earlier
// row's action is taken.
inline constexpr KeySequence kTable[] = {
    // clang-format off
    terminfo("kbs", code(keys::Backspace)),

    // The arrows, in the normal (CSI) and the application (SS3) cursor
    // forms, whatever their modifiers.
    terminfo("kcuu1", code(keys::Up)),
    csi('A', code(keys::Up)),
    ss3('A', code(keys::Up)),
    terminfo("kcud1", code(keys::Down)),
    csi('B', code(keys::Down)),
    ss3('B', code(keys::Down)),
    terminfo("kcub1", code(keys::Left)),
    csi('D', code(keys::Left)),
    ss3('D', code(keys::Left)),
    terminfo("kcuf1", code(keys::Right)),
    csi('C', code(keys::Right)),
    ss3('C', code(keys::Right)),
    // Scrolling and shifted arrows, which some descriptions name apart.
    terminfo("kri", code(keys::Up)),
    terminfo("kind", code(keys::Down)),
    terminfo("kLFT", code(keys::Left)),
    terminfo("kRIT", code(keys::Right)),

    // Home, and Shift+Home and Clear: xterm's, the VT's and rxvt's forms
    // (rxvt: $ with Shift, ^ with Ctrl, @ with both).
    terminfo("khome", kHome),
    csi('H', kHome, kShiftClears),
    ss3('H', kHome, kShiftClears),
    csi(1, '~', kHome, kShiftClears),
    csi(7, '~', kHome, kShiftClears),
    csi(7, '^', kHome),
    terminfo("kHOM", code(keys::Clear)),
    terminfo("kclr", code(keys::Clear)),
    csi(7, '$', code(keys::Clear)),
    csi(7, '@', code(keys::Clear)),

    terminfo("kich1", code(keys::Insert)),
    terminfo("kIC", code(keys::Insert)),
    csi(2, '~', code(keys::Insert)),
    csi(2, '$', code(keys::Insert)),
    csi(2, '^', code(keys::Insert)),
    csi(2, '@', code(keys::Insert)),
    terminfo("kdch1", code(keys::Delete)),
    terminfo("kDC", code(keys::Delete)),
    csi(3, '~', code(keys::Delete)),
    csi(3, '$', code(keys::Delete)),
    csi(3, '^', code(keys::Delete)),
    csi(3, '@', code(keys::Delete)),

    terminfo("kent", code(keys::Enter)),
    ss3('M', code(keys::Enter)),  // the keypad's Enter
    terminfo("kcbt", code(keys::Tab)),
    csi('Z', code(keys::Tab)),  // Shift+Tab

    // F1, the help key; F10, the copy menu's key.
    terminfo("kf1", kHelp),
    ss3('P', kHelp),
    csi('P', kHelp),  // with modifiers
    csi(11, '~', kHelp),
    linuxConsole('A', kHelp),
    terminfo("kf10", kMenu),
    csi(21, '~', kMenu),

    // Character keys with their modifiers: xterm's modifyOtherKeys
    // (ESC [ 27 ; modifiers ; character ~) and the CSI u form
    // (ESC [ character ; modifiers u).
    csiCharacter(27, '~', 2),
    csiCharacter(KeySequence::kAnyNumber, 'u', 0),

    // The keypad in application mode.
    ss3('X', code('=')),
    ss3('j', code('*')),
    ss3('k', code('+')),
    ss3('l', code(',')),
    ss3('m', code('-')),
    ss3('n', code('.')),
    ss3('o', code('/')),
    ss3('p', code('0')),
    ss3('q', code('1')),
    ss3('r', code('2')),
    ss3('s', code('3')),
    ss3('t', code('4')),
    ss3('u', code('5')),
    ss3('v', code('6')),
    ss3('w', code('7')),
    ss3('x', code('8')),
    ss3('y', code('9')),

    // Keys that give nothing, named so that their sequences are read whole.
    terminfo("kend", kNothing),
    terminfo("kEND", kNothing),
    terminfo("knp", kNothing),
    terminfo("kpp", kNothing),
    terminfo("kNXT", kNothing),
    terminfo("kPRV", kNothing),
    terminfo("kf2", kNothing),
    terminfo("kf3", kNothing),
    terminfo("kf4", kNothing),
    terminfo("kf5", kNothing),
    terminfo("kf6", kNothing),
    terminfo("kf7", kNothing),
    terminfo("kf8", kNothing),
    terminfo("kf9", kNothing),
    terminfo("kf11", kNothing),
    terminfo("kf12", kNothing),
    terminfo("kb2", kNothing),
    // clang-format on
};

}  // namespace key_rows

inline constexpr const auto& kKeySequences = key_rows::kTable;

}  // namespace quorle::platform
