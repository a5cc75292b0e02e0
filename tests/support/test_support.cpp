/*
 * Turns the CP932 bytes of screen rows into UTF-8 text that tests compare and print. Both row
 * readers go through trimmedUtf8, and both dumps call those readers row by row through dump, so a
 * failure message shows the same text the assertions saw.
 */
#include "tests/support/test_support.h"

#include <cstdio>

#include "runtime/encoding.h"

namespace quorle {
namespace {

std::string trimmedUtf8(std::string bytes) {
  // Trimming comes before the conversion: a space is never the second byte of a CP932 character,
  // so none is split. "ab  " gives end 1 and is cut from 2; an all-blank row gives npos and
  // becomes empty.
  std::size_t end = bytes.find_last_not_of(' ');
  bytes.erase(end == std::string::npos ? 0 : end + 1);
  return cp932ToUtf8(bytes);
}

template <typename RowOf>
std::string dump(int rows, RowOf rowOf, std::string tail) {
  // The leading newline keeps row 00 off the line of the failure message.
  std::string out = "\n";
  for (int r = 0; r < rows; ++r) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d|", r);
    out += number;
    out += rowOf(r);
    out += '\n';
  }
  return out + tail;
}

}  // namespace

std::string u8(std::string_view cp932) { return cp932ToUtf8(cp932); }

std::string sj(std::string_view utf8) { return utf8ToCp932(utf8); }

std::string keyBytes(std::initializer_list<std::uint8_t> codes) {
  std::string bytes;
  for (std::uint8_t code : codes) bytes.push_back(static_cast<char>(code));
  return bytes;
}

std::string screenRow(const Console& console, int row) {
  return trimmedUtf8(console.rowBytes(row));
}

std::string windowRow(const platform::ScriptedWindow& window, int row) {
  return trimmedUtf8(window.screenRowBytes(row));
}

std::string screenDump(const Console& console) {
  return dump(Console::kRows, [&](int r) { return screenRow(console, r); },
              "cursor (" + std::to_string(console.cursorColumn()) + ", " +
                  std::to_string(console.cursorRow()) + ")\n");
}

std::string screenDump(const platform::ScriptedWindow& window) {
  return dump(platform::Window::kRows, [&](int r) { return windowRow(window, r); },
              "caret " + std::string(window.caretVisible() ? "shown" : "hidden") + " at (" +
                  std::to_string(window.caretColumn()) + ", " +
                  std::to_string(window.caretRow()) + ")\n");
}

}  // namespace quorle
