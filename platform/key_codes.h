#pragma once
// The console's key codes: what the key queue holds for each key. A typed
// character is its own byte (a double-byte character two codes, lead byte
// first); the keys below are control codes, and the keys that give no
// character are translated to them by the window. Every other key without a
// character gives no code.
//
// Here, below the console, because the windows make these codes and the
// console acts on them; both write keys::Left.

#include <cstdint>

namespace quorle::keys {

inline constexpr std::uint8_t Break = 0x03;      // Ctrl+C: also raises the break request
inline constexpr std::uint8_t Delete = 0x04;     // Delete, Ctrl+D
inline constexpr std::uint8_t CtrlE = 0x05;      // the line editor erases to the end
inline constexpr std::uint8_t Backspace = 0x08;  // Backspace, Ctrl+H
inline constexpr std::uint8_t Tab = 0x09;        // Tab, Shift+Tab, Ctrl+I
inline constexpr std::uint8_t Home = 0x0B;       // Home, Ctrl+K
inline constexpr std::uint8_t Clear = 0x0C;      // Shift+Home, Clear, Ctrl+L
inline constexpr std::uint8_t Enter = 0x0D;      // Enter, keypad Enter, Execute, Ctrl+M
inline constexpr std::uint8_t Insert = 0x12;     // Insert, Ctrl+R
inline constexpr std::uint8_t CtrlX = 0x18;      // the line editor's way out: a break
inline constexpr std::uint8_t Escape = 0x1B;
inline constexpr std::uint8_t Right = 0x1C;
inline constexpr std::uint8_t Left = 0x1D;
inline constexpr std::uint8_t Up = 0x1E;
inline constexpr std::uint8_t Down = 0x1F;

// Codes from here on are typed bytes; those below are control codes.
inline constexpr std::uint8_t FirstTyped = 0x20;

// What inkey returns for Delete (the queue holds Delete itself).
inline constexpr std::uint8_t InkeyDelete = 0x7F;

}  // namespace quorle::keys
