#include "platform/terminal_terminfo.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/key_sequences.h"

// Last: terminfo's header defines macros named after every capability.
#include <term.h>

namespace quorle::platform {
namespace {

// The entry that a description's strings come from. Its parameterised
// strings are filled in and padded when they are sent, long after
// describeTerminal() returned, so each description keeps its own entry and
// makes it the current one for that (another description may have been
// made since, as the tests do for every entry in turn).
using Entry = std::shared_ptr<TERMINAL>;

Entry currentEntry() {
  return Entry(cur_term, [](TERMINAL* t) {
    if (t != nullptr) del_curterm(t);
  });
}

// What tputs sends goes here.
thread_local std::string* tSink = nullptr;

int collect(int c) {
  tSink->push_back(static_cast<char>(c));
  return c;
}

// A string of the entry split at its padding marks ("$<5>", "$<50/>",
// "$<2*>"): the text before each mark, and the mark.
struct Part {
  std::string text;
  std::string mark;  // empty after the last part
};

// The padding mark at `at` ("$<", digits, an optional point and digit,
// "*" or "/", ">"), or 0.
std::size_t markLength(std::string_view s, std::size_t at) {
  if (s.substr(at, 2) != "$<") return 0;
  std::size_t i = at + 2;
  bool digits = false;
  auto skipDigits = [&] {
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) digits = true;
  };
  skipDigits();
  if (i < s.size() && s[i] == '.') {
    ++i;
    skipDigits();
  }
  while (i < s.size() && (s[i] == '*' || s[i] == '/')) ++i;
  if (!digits || i >= s.size() || s[i] != '>') return 0;
  return i + 1 - at;
}

std::vector<Part> splitAtPadding(std::string_view s) {
  std::vector<Part> parts(1);
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '%' && i + 1 < s.size()) {
      // A parameter's instruction, kept whole: "%'$'" is a character.
      std::size_t length = s[i + 1] == '\'' ? 4 : 2;
      parts.back().text += s.substr(i, length);
      i += length;
    } else if (std::size_t mark = markLength(s, i)) {
      parts.back().mark = std::string(s.substr(i, mark));
      parts.emplace_back();
      i += mark;
    } else {
      parts.back().text += s[i++];
    }
  }
  return parts;
}

// What terminfo's own output makes of a padding mark: nothing on a terminal
// with XON/XOFF flow control, pad characters for the delay at its speed on
// one without.
std::string padding(const Entry& entry, const std::string& mark) {
  if (mark.empty()) return {};
  set_curterm(entry.get());
  std::string out;
  std::string* saved = tSink;
  tSink = &out;
  tputs(mark.c_str(), 1, collect);
  tSink = saved;
  return out;
}

std::string rawStringCap(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return s;
}

// The strings of the entry as they are sent. The marks are done by tputs
// one by one, and never on text that parameters were filled into: a
// parameter sent as a byte may be a "$", and tputs would take it and the
// byte after it for text, sending the mark that follows as text.
std::string sendable(const Entry& entry, std::string_view cap) {
  std::string out;
  for (const Part& p : splitAtPadding(cap)) out += p.text + padding(entry, p.mark);
  return out;
}

// A parameterised string with its parameters filled in; its delays come
// after it.
std::function<std::string(int, int)> withParameters(const Entry& entry, std::string_view cap) {
  std::string text, marks;
  for (const Part& p : splitAtPadding(cap)) {
    text += p.text;
    marks += p.mark;
  }
  return [entry, text, marks](int a, int b) {
    set_curterm(entry.get());
    char* s = tiparm(text.c_str(), a, b);
    return s ? s + padding(entry, marks) : std::string();
  };
}

// Reads the entry of the name as a new current entry of its own (even for
// a name set up before). A refused one (a hardcopy terminal) is left
// current by ncurses: it goes.
bool setUp(const char* name, int fd) {
  set_curterm(nullptr);
  int error = 0;
  if (setupterm(name, fd, &error) == 0) return true;
  if (cur_term != nullptr) del_curterm(cur_term);
  return false;
}

bool flagCap(const char* name) { return tigetflag(name) > 0; }

int numberCap(const char* name) { return tigetnum(name); }

void addKey(std::vector<TerminalKey>& keys, std::string_view capability, KeyAction action) {
  std::string s = rawStringCap(std::string(capability).c_str());
  if (!s.empty()) keys.push_back(TerminalKey{s, action});
}

}  // namespace

TerminalDescription describeTerminal(int fd, const char* colorterm) {
  TerminalDescription d;
  const char* term = std::getenv("TERM");
  if (term != nullptr && *term != '\0' && setUp(term, fd)) {
    d.name = term;
  } else if (setUp("xterm", fd)) {
    d.name = "xterm";
  } else {
    throw std::runtime_error("no terminfo description for this terminal");
  }
  const Entry entry = currentEntry();
  auto stringCap = [&entry](const char* name) { return sendable(entry, rawStringCap(name)); };

  std::string cup = rawStringCap("cup");
  if (cup.empty() || flagCap("hc")) {
    throw std::runtime_error("the terminal (" + d.name + ") cannot place the cursor");
  }

  TerminalCapabilities& caps = d.capabilities;
  caps.moveTo = withParameters(entry, cup);
  std::string csr = rawStringCap("csr");
  if (!csr.empty()) caps.setScrollRegion = withParameters(entry, csr);
  caps.scrollForward = stringCap("ind");
  // One character assigned as a count and a character: GCC 12 warns falsely
  // (-Wrestrict, at -O3) for a literal of one character.
  if (caps.scrollForward.empty()) caps.scrollForward.assign(1, '\n');
  caps.resetAttributes = stringCap("sgr0");
  std::string setaf = rawStringCap("setaf"), setab = rawStringCap("setab");
  if (!setaf.empty()) {
    caps.setInk = [ink = withParameters(entry, setaf)](int i) { return ink(i, 0); };
  }
  if (!setab.empty()) {
    caps.setPaper = [paper = withParameters(entry, setab)](int i) { return paper(i, 0); };
  }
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

  bool direct = flagCap("RGB") || numberCap("RGB") > 0 || !rawStringCap("RGB").empty() || flagCap("Tc");
  caps.colours = chooseColourMode(numberCap("colors"), !setaf.empty() && !setab.empty(), direct,
                                  colorterm ? std::string_view(colorterm) : std::string_view());

  d.enterScreen = stringCap("smcup");
  d.leaveScreen = stringCap("rmcup");
  d.keypadOn = stringCap("smkx");
  d.keypadOff = stringCap("rmkx");
  d.bellSound = stringCap("bel");

  if (std::string tsl = rawStringCap("tsl"); flagCap("hs") && !tsl.empty()) {
    // To the status line, at its first column.
    d.titleStart = withParameters(entry, tsl)(0, 0);
    d.titleEnd = stringCap("fsl");
  } else if (flagCap("XT")) {
    d.titleStart = "\x1B]2;";
    d.titleEnd.assign(1, '\a');
    d.titleStack = true;
  }

  int c = numberCap("cols"), r = numberCap("lines");
  if (c > 0) d.defaultColumns = c;
  if (r > 0) d.defaultRows = r;

  // The keys the description names, in the order of the table.
  for (const KeySequence& key : kKeySequences) {
    if (key.form == KeySequence::Form::Terminfo) addKey(d.keys, key.capability, key.action);
  }
  return d;
}

}  // namespace quorle::platform
