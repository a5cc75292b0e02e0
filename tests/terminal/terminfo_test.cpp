// The terminal descriptions of the system's terminfo database, as the view
// sends them: no terminal needed, the real entries read by ncurses.

#include "platform/terminal_terminfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/terminal_view.h"
#include "runtime/encoding.h"

namespace quorle::platform {
namespace {

namespace fs = std::filesystem;

// The directories Debian's ncurses-base and ncurses-term install their
// entries in: one file (or link) per name, under a folder of its first
// letter.
const char* const kTerminfoDirectories[] = {"/lib/terminfo", "/usr/share/terminfo"};

std::set<std::string> installedEntries() {
  std::set<std::string> names;
  for (const char* top : kTerminfoDirectories) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(top, error), end; !error && it != end;
         it.increment(error)) {
      if (it.depth() == 1 && !it->is_directory()) names.insert(it->path().filename().string());
    }
  }
  return names;
}

// $TERM for the life of the object.
class TermVariable {
 public:
  TermVariable() {
    if (const char* t = std::getenv("TERM")) saved_ = t;
  }
  ~TermVariable() {
    if (saved_) {
      ::setenv("TERM", saved_->c_str(), 1);
    } else {
      ::unsetenv("TERM");
    }
  }
  void set(const std::string& name) { ::setenv("TERM", name.c_str(), 1); }

 private:
  std::optional<std::string> saved_;
};

std::vector<Cell> cells(std::string_view cp932) {
  const Rgb black{0, 0, 0}, white{255, 255, 255};
  std::vector<Cell> out;
  for (char b : cp932) out.push_back(Cell{static_cast<std::uint8_t>(b), black, white});
  return out;
}

// Everything the terminal is sent around the title screen: the strings of
// the way in and out, the screen itself, the caret, a scroll, the title
// and a beep.
std::string titleScreenBytes(const TerminalDescription& d) {
  std::string out = d.enterScreen + d.keypadOn + d.marginsOff + d.capabilities.hideCursor;
  TerminalView view("UTF-8", d);
  view.resize(Window::kColumns, Window::kRows, out);
  view.clear(Rgb{255, 255, 255});
  view.drawCells(11, 32, cells(utf8ToCp932("ＢＥＸＬproject")));
  view.drawCells(12, 34, cells("-presents-"));
  view.render(out);
  view.scrollUp(0, Window::kRows, Rgb{255, 255, 255});
  view.setCaret(true, 13, 10);
  view.render(out);
  view.setTitle("quorle", out);
  view.beep(0, out);
  out += d.capabilities.resetAttributes + d.marginsOn + d.capabilities.showCursor + d.keypadOff +
         d.leaveScreen + d.capabilities.clearScreen;
  return out;
}

TEST(TerminfoEntries, NoPaddingMarkNorUnfilledParameterReachesTheTerminalFromAnyEntry) {
  const std::set<std::string> names = installedEntries();
  TermVariable term;
  std::set<std::string> shown;
  std::vector<std::string> padded, unfilled;
  for (const std::string& name : names) {
    term.set(name);
    TerminalDescription d;
    try {
      d = describeTerminal(-1, nullptr);
    } catch (const std::runtime_error&) {
      continue;  // it cannot place the cursor: the program refuses it
    }
    if (d.name != name) continue;  // ncurses could not read it
    shown.insert(name);
    const std::string bytes = titleScreenBytes(d);
    if (bytes.find("$<") != std::string::npos) padded.push_back(name);
    if (bytes.find("%p") != std::string::npos) unfilled.push_back(name);
  }
  // The entries users name when they meet the fault are among them: the
  // test is not empty. And ncurses-term's (scripts/dev.sh installs it for
  // the tests): coco3 places the cursor with bytes that may be a "$" just
  // before its padding mark.
  for (const char* name : {"vt100", "vt102", "xterm", "linux"}) {
    EXPECT_TRUE(shown.count(name)) << name << " was not among the entries shown";
  }
  EXPECT_TRUE(shown.count("coco3")) << "the entries of ncurses-term are missing: install it";
  EXPECT_TRUE(padded.empty()) << padded.size() << " of " << shown.size()
                              << " entries send padding marks, such as "
                              << testing::PrintToString(std::vector<std::string>(
                                     padded.begin(), padded.begin() + std::min<std::size_t>(
                                                                         padded.size(), 12)));
  EXPECT_TRUE(unfilled.empty()) << "parameters sent unfilled (the title line's column): "
                                << testing::PrintToString(unfilled);
}

}  // namespace
}  // namespace quorle::platform
