#include "platform/terminal_terminfo.h"

#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "platform/key_codes.h"

// Last: terminfo's header defines macros named after every capability.
#include <term.h>

namespace quorle::platform {
namespace {

std::string stringCap(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

bool flagCap(const char* name) { return tigetflag(name) > 0; }

int numberCap(const char* name) { return tigetnum(name); }

// A parameterised capability with its parameters filled in.
std::string withParameters(const std::string& cap, int a, int b = 0) {
  if (cap.empty()) return {};
  char* s = tiparm(cap.c_str(), a, b);
  return s ? std::string(s) : std::string();
}

void addKey(std::vector<TerminalKey>& keys, const char* cap, KeyAction action) {
  std::string s = stringCap(cap);
  if (!s.empty()) keys.push_back(TerminalKey{s, action});
}

KeyAction code(std::uint8_t c) { return KeyAction{KeyAction::Kind::Code, c}; }

}  // namespace

TerminalDescription describeTerminal(int fd, const char* colorterm) {
  TerminalDescription d;
  const char* term = std::getenv("TERM");
  int error = 0;
  if (term != nullptr && *term != '\0' && setupterm(term, fd, &error) == 0) {
    d.name = term;
  } else if (setupterm("xterm", fd, &error) == 0) {
    d.name = "xterm";
  } else {
    throw std::runtime_error("no terminfo description for this terminal");
  }

  std::string cup = stringCap("cup");
  if (cup.empty() || flagCap("hc")) {
    throw std::runtime_error("the terminal (" + d.name + ") cannot place the cursor");
  }

  TerminalCapabilities& caps = d.capabilities;
  caps.moveTo = [cup](int row, int column) { return withParameters(cup, row, column); };
  std::string csr = stringCap("csr");
  if (!csr.empty()) {
    caps.setScrollRegion = [csr](int top, int bottom) { return withParameters(csr, top, bottom); };
  }
  caps.scrollForward = stringCap("ind");
  if (caps.scrollForward.empty()) caps.scrollForward = "\n";
  caps.resetAttributes = stringCap("sgr0");
  std::string setaf = stringCap("setaf"), setab = stringCap("setab");
  if (!setaf.empty()) caps.setInk = [setaf](int i) { return withParameters(setaf, i); };
  if (!setab.empty()) caps.setPaper = [setab](int i) { return withParameters(setab, i); };
  caps.reverse = stringCap("rev");
  caps.underline = stringCap("smul");
  caps.hideCursor = stringCap("civis");
  caps.showCursor = stringCap("cnorm");
  caps.clearScreen = stringCap("clear");
  caps.eraseToEnd = stringCap("el");
  caps.backColourErase = flagCap("bce");

  d.marginsOff = stringCap("rmam");
  d.marginsOn = stringCap("smam");
  caps.bottomRightScrolls = flagCap("am") && !flagCap("xenl") && d.marginsOff.empty();

  bool direct = flagCap("RGB") || numberCap("RGB") > 0 || !stringCap("RGB").empty() || flagCap("Tc");
  caps.colours = chooseColourMode(numberCap("colors"), !setaf.empty() && !setab.empty(), direct,
                                  colorterm ? std::string_view(colorterm) : std::string_view());

  d.enterScreen = stringCap("smcup");
  d.leaveScreen = stringCap("rmcup");
  d.keypadOn = stringCap("smkx");
  d.keypadOff = stringCap("rmkx");
  d.bellSound = stringCap("bel");

  if (flagCap("hs") && !stringCap("tsl").empty()) {
    d.titleStart = stringCap("tsl");
    d.titleEnd = stringCap("fsl");
  } else if (flagCap("XT")) {
    d.titleStart = "\x1B]2;";
    d.titleEnd = "\a";
    d.titleStack = true;
  }

  int c = numberCap("cols"), r = numberCap("lines");
  if (c > 0) d.defaultColumns = c;
  if (r > 0) d.defaultRows = r;

  auto& k = d.keys;
  addKey(k, "kbs", code(keys::Backspace));
  addKey(k, "kcuu1", code(keys::Up));
  addKey(k, "kcud1", code(keys::Down));
  addKey(k, "kcub1", code(keys::Left));
  addKey(k, "kcuf1", code(keys::Right));
  addKey(k, "kri", code(keys::Up));
  addKey(k, "kind", code(keys::Down));
  addKey(k, "kLFT", code(keys::Left));
  addKey(k, "kRIT", code(keys::Right));
  addKey(k, "khome", code(keys::Home));
  addKey(k, "kHOM", code(keys::Clear));
  addKey(k, "kclr", code(keys::Clear));
  addKey(k, "kich1", code(keys::Insert));
  addKey(k, "kIC", code(keys::Insert));
  addKey(k, "kdch1", code(keys::Delete));
  addKey(k, "kDC", code(keys::Delete));
  addKey(k, "kent", code(keys::Enter));
  addKey(k, "kcbt", code(keys::Tab));
  addKey(k, "kf1", KeyAction{KeyAction::Kind::Help, 0});
  addKey(k, "kf10", KeyAction{KeyAction::Kind::Menu, 0});
  // Keys that give nothing, read whole so that no part of them is typed.
  for (const char* none : {"kend", "kEND", "knp", "kpp", "kNXT", "kPRV", "kf2", "kf3", "kf4",
                           "kf5", "kf6", "kf7", "kf8", "kf9", "kf11", "kf12", "kb2"}) {
    addKey(k, none, KeyAction{});
  }
  return d;
}

}  // namespace quorle::platform
