#include "platform/qt_keys.h"

#include "platform/key_codes.h"
#include "runtime/iconv.h"

namespace quorle::platform {

namespace {

QtKeyAction codes(std::uint8_t code) {
  return QtKeyAction{QtKeyAction::Kind::Codes, std::string(1, static_cast<char>(code)), 0};
}

}  // namespace

QtKeyAction textToCodes(const QString& text) {
  static Iconv toCp932("CP932", "UTF-8");
  QtKeyAction action{QtKeyAction::Kind::Codes, {}, 0};
  // One character at a time, so that one CP932 lacks costs only itself.
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString character = text.mid(i, length);
    i += length;
    const char32_t first = character.front().unicode();
    if (length == 1 && (first < 0x20 || first == 0x7F || (first >= 0x80 && first < 0xA0))) {
      continue;  // control characters come as keys, never as text
    }
    const QByteArray utf8 = character.toUtf8();
    std::string cp932;
    const Iconv::Result result =
        toCp932.convert(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), cp932);
    if (result.stop != Iconv::Stop::End || cp932.empty() || cp932.size() > 2) {
      ++action.refused;
      continue;
    }
    action.codes += cp932;
  }
  if (action.codes.empty()) action.kind = QtKeyAction::Kind::None;
  return action;
}

QtKeyAction mapKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  const bool control = modifiers.testFlag(Qt::ControlModifier);
  const bool alt = modifiers.testFlag(Qt::AltModifier);
  switch (key) {
    case Qt::Key_F1: return QtKeyAction{QtKeyAction::Kind::Help, {}, 0};
    case Qt::Key_F10: return QtKeyAction{QtKeyAction::Kind::Menu, {}, 0};
    case Qt::Key_Space:
      if (alt) return QtKeyAction{QtKeyAction::Kind::Menu, {}, 0};
      break;
    case Qt::Key_Home: return codes(shift ? keys::Clear : keys::Home);
    case Qt::Key_Clear: return codes(keys::Clear);
    case Qt::Key_Left: return codes(keys::Left);
    case Qt::Key_Right: return codes(keys::Right);
    case Qt::Key_Up: return codes(keys::Up);
    case Qt::Key_Down: return codes(keys::Down);
    case Qt::Key_Insert: return codes(keys::Insert);
    case Qt::Key_Delete: return codes(keys::Delete);
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Execute: return codes(keys::Enter);
    case Qt::Key_Backspace: return codes(keys::Backspace);
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return codes(keys::Tab);
    case Qt::Key_Escape: return codes(keys::Escape);
    default: break;
  }
  // Ctrl with a letter is its control code, as a keyboard gives it: Ctrl+C
  // the break, Ctrl+X the line editor's way out, Ctrl+H Backspace.
  if (control && !alt && key >= Qt::Key_A && key <= Qt::Key_Z) {
    return codes(static_cast<std::uint8_t>(key - Qt::Key_A + 1));
  }
  if (control || alt) return {};
  // Other keys without a character (the other function keys, Shift, ...)
  // give nothing; a key with text gives its characters.
  return textToCodes(text);
}

}  // namespace quorle::platform
