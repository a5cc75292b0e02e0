#pragma once
// The desktop window's keys as the console's key codes: a key with its
// modifiers and the text Qt gives for it becomes the codes the key queue
// takes, a request of the window itself (help, the copy menu), or nothing.
// Typed and composed text becomes CP932 bytes, lead byte then trail byte;
// a character CP932 lacks is refused (the window beeps).

#include <cstdint>
#include <string>

#include <QString>
#include <Qt>

namespace quorle::platform {

struct QtKeyAction {
  enum class Kind {
    None,     // the key gives nothing
    Codes,    // `codes` go into the key queue, one by one
    Help,     // F1
    Menu,     // F10, Alt+Space: the copy menu
  };
  Kind kind = Kind::None;
  std::string codes;
  // Characters of the text that CP932 lacks and that were left out.
  int refused = 0;
};

// Text (as Qt gives it: typed, or committed by the input method) as CP932
// codes; characters CP932 lacks and control characters are left out and
// counted in `refused` (controls are not counted).
QtKeyAction textToCodes(const QString& text);

// One key press.
QtKeyAction mapKey(int key, Qt::KeyboardModifiers modifiers, const QString& text);

}  // namespace quorle::platform
