#pragma once
// Test helpers shared by every suite.
//
//   ConsoleRig rig;                           // window + run state + console, wired
//   rig.window.keys("abc").key(keys::Enter);  // script what the user does
//   rig.console.writeConsole(sj("こんにちは"));
//   EXPECT_EQ(screenRow(rig.console, 0), "こんにちは") << screenDump(rig.console);

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/key_codes.h"
#include "platform/scripted_window.h"
#include "runtime/run_state.h"

namespace quorle {

// CP932 bytes as UTF-8 (bytes that are not CP932 become U+FFFD).
std::string u8(std::string_view cp932);
// UTF-8 text as CP932 bytes; throws std::invalid_argument for a character
// CP932 lacks.
std::string sj(std::string_view utf8);
// Key codes as bytes, for keys in a script written as text:
// "ab" + keyBytes({keys::Enter}).
std::string keyBytes(std::initializer_list<std::uint8_t> codes);

// A console over a scripted window, with a run state whose event pump and
// report console are that console. Members are public: script the window,
// set more hooks on the run state, drive the console.
struct ConsoleRig {
  platform::ScriptedWindow window;
  RunState run;
  Console console{window, run};

  ConsoleRig() {
    run.setEventPump(&console);
    run.setConsole(&console);
  }
  ConsoleRig(const ConsoleRig&) = delete;
  ConsoleRig& operator=(const ConsoleRig&) = delete;
};

// One row of the console's cell buffer (the shown 80 cells) as UTF-8, with
// trailing blanks removed.
std::string screenRow(const Console& console, int row);
// The same for the picture the window was given (what the user sees).
std::string windowRow(const platform::ScriptedWindow& window, int row);

// The whole screen, one numbered line per row ("07|text"), blank rows
// included, with the cursor position: for failure messages.
std::string screenDump(const Console& console);
std::string screenDump(const platform::ScriptedWindow& window);

}  // namespace quorle
