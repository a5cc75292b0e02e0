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

}  // namespace key_rows

// Where two capabilities of a terminal send the same string, the earlier
// row's action is taken.
inline constexpr KeySequence kKeySequences[] = {
    // clang-format off
    key_rows::terminfo("kbs", key_rows::code(keys::Backspace)),

    // The arrows, in the normal (CSI) and the application (SS3) cursor
    // forms, whatever their modifiers.
    key_rows::terminfo("kcuu1", key_rows::code(keys::Up)),
    key_rows::csi('A', key_rows::code(keys::Up)),
    key_rows::ss3('A', key_rows::code(keys::Up)),
    key_rows::terminfo("kcud1", key_rows::code(keys::Down)),
    key_rows::csi('B', key_rows::code(keys::Down)),
    key_rows::ss3('B', key_rows::code(keys::Down)),
    key_rows::terminfo("kcub1", key_rows::code(keys::Left)),
    key_rows::csi('D', key_rows::code(keys::Left)),
    key_rows::ss3('D', key_rows::code(keys::Left)),
    key_rows::terminfo("kcuf1", key_rows::code(keys::Right)),
    key_rows::csi('C', key_rows::code(keys::Right)),
    key_rows::ss3('C', key_rows::code(keys::Right)),
    // Scrolling and shifted arrows, which some descriptions name apart.
    key_rows::terminfo("kri", key_rows::code(keys::Up)),
    key_rows::terminfo("kind", key_rows::code(keys::Down)),
    key_rows::terminfo("kLFT", key_rows::code(keys::Left)),
    key_rows::terminfo("kRIT", key_rows::code(keys::Right)),

    // Home, and Shift+Home and Clear: xterm's, the VT's and rxvt's forms
    // (rxvt: $ with Shift, ^ with Ctrl, @ with both).
    key_rows::terminfo("khome", key_rows::kHome),
    key_rows::csi('H', key_rows::kHome, key_rows::kShiftClears),
    key_rows::ss3('H', key_rows::kHome, key_rows::kShiftClears),
    key_rows::csi(1, '~', key_rows::kHome, key_rows::kShiftClears),
    key_rows::csi(7, '~', key_rows::kHome, key_rows::kShiftClears),
    key_rows::csi(7, '^', key_rows::kHome),
    key_rows::terminfo("kHOM", key_rows::code(keys::Clear)),
    key_rows::terminfo("kclr", key_rows::code(keys::Clear)),
    key_rows::csi(7, '$', key_rows::code(keys::Clear)),
    key_rows::csi(7, '@', key_rows::code(keys::Clear)),

    key_rows::terminfo("kich1", key_rows::code(keys::Insert)),
    key_rows::terminfo("kIC", key_rows::code(keys::Insert)),
    key_rows::csi(2, '~', key_rows::code(keys::Insert)),
    key_rows::csi(2, '$', key_rows::code(keys::Insert)),
    key_rows::csi(2, '^', key_rows::code(keys::Insert)),
    key_rows::csi(2, '@', key_rows::code(keys::Insert)),
    key_rows::terminfo("kdch1", key_rows::code(keys::Delete)),
    key_rows::terminfo("kDC", key_rows::code(keys::Delete)),
    key_rows::csi(3, '~', key_rows::code(keys::Delete)),
    key_rows::csi(3, '$', key_rows::code(keys::Delete)),
    key_rows::csi(3, '^', key_rows::code(keys::Delete)),
    key_rows::csi(3, '@', key_rows::code(keys::Delete)),

    key_rows::terminfo("kent", key_rows::code(keys::Enter)),
    key_rows::ss3('M', key_rows::code(keys::Enter)),  // the keypad's Enter
    key_rows::terminfo("kcbt", key_rows::code(keys::Tab)),
    key_rows::csi('Z', key_rows::code(keys::Tab)),  // Shift+Tab

    // F1, the help key; F10, the copy menu's key.
    key_rows::terminfo("kf1", key_rows::kHelp),
    key_rows::ss3('P', key_rows::kHelp),
    key_rows::csi('P', key_rows::kHelp),  // with modifiers
    key_rows::csi(11, '~', key_rows::kHelp),
    key_rows::linuxConsole('A', key_rows::kHelp),
    key_rows::terminfo("kf10", key_rows::kMenu),
    key_rows::csi(21, '~', key_rows::kMenu),

    // Character keys with their modifiers: xterm's modifyOtherKeys
    // (ESC [ 27 ; modifiers ; character ~) and the CSI u form
    // (ESC [ character ; modifiers u).
    key_rows::csiCharacter(27, '~', 2),
    key_rows::csiCharacter(KeySequence::kAnyNumber, 'u', 0),

    // The keypad in application mode.
    key_rows::ss3('X', key_rows::code('=')),
    key_rows::ss3('j', key_rows::code('*')),
    key_rows::ss3('k', key_rows::code('+')),
    key_rows::ss3('l', key_rows::code(',')),
    key_rows::ss3('m', key_rows::code('-')),
    key_rows::ss3('n', key_rows::code('.')),
    key_rows::ss3('o', key_rows::code('/')),
    key_rows::ss3('p', key_rows::code('0')),
    key_rows::ss3('q', key_rows::code('1')),
    key_rows::ss3('r', key_rows::code('2')),
    key_rows::ss3('s', key_rows::code('3')),
    key_rows::ss3('t', key_rows::code('4')),
    key_rows::ss3('u', key_rows::code('5')),
    key_rows::ss3('v', key_rows::code('6')),
    key_rows::ss3('w', key_rows::code('7')),
    key_rows::ss3('x', key_rows::code('8')),
    key_rows::ss3('y', key_rows::code('9')),

    // Keys that give nothing, named so that their sequences are read whole.
    key_rows::terminfo("kend", key_rows::kNothing),
    key_rows::terminfo("kEND", key_rows::kNothing),
    key_rows::terminfo("knp", key_rows::kNothing),
    key_rows::terminfo("kpp", key_rows::kNothing),
    key_rows::terminfo("kNXT", key_rows::kNothing),
    key_rows::terminfo("kPRV", key_rows::kNothing),
    key_rows::terminfo("kf2", key_rows::kNothing),
    key_rows::terminfo("kf3", key_rows::kNothing),
    key_rows::terminfo("kf4", key_rows::kNothing),
    key_rows::terminfo("kf5", key_rows::kNothing),
    key_rows::terminfo("kf6", key_rows::kNothing),
    key_rows::terminfo("kf7", key_rows::kNothing),
    key_rows::terminfo("kf8", key_rows::kNothing),
    key_rows::terminfo("kf9", key_rows::kNothing),
    key_rows::terminfo("kf11", key_rows::kNothing),
    key_rows::terminfo("kf12", key_rows::kNothing),
    key_rows::terminfo("kb2", key_rows::kNothing),
    // clang-format on
};

}  // namespace quorle::platform
