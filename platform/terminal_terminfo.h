#pragma once
// What the terminal's terminfo description (ncursesw's terminfo database,
// for $TERM) says it can do, as strings ready to send: parameters filled
// in, padding marks done as terminfo's output does them (dropped, or pad
// characters on a terminal without flow control). Kept apart so that no
// terminfo macro reaches other code.

#include <string>
#include <vector>

#include "platform/terminal_keys.h"
#include "platform/terminal_screen.h"

namespace quorle::platform {

struct TerminalDescription {
  std::string name;  // the terminfo entry used
  TerminalCapabilities capabilities;
  std::vector<TerminalKey> keys;
  std::string enterScreen, leaveScreen;  // the alternate screen
  std::string keypadOn, keypadOff;
  std::string marginsOff, marginsOn;  // auto margins
  std::string titleStart, titleEnd;   // empty: no title
  bool titleStack = false;            // xterm's title push and pop
  std::string bellSound;
  int defaultColumns = 80, defaultRows = 24;
};

// The description of $TERM (of "xterm" when terminfo has no entry for it,
// for a terminal that does not say what it is). `colorterm` is COLORTERM.
// Throws std::runtime_error for a terminal that cannot place the cursor.
TerminalDescription describeTerminal(int fd, const char* colorterm);

}  // namespace quorle::platform
