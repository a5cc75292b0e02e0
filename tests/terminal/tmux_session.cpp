/*
 * Runs a program under test inside a private tmux server and steers it from outside. The
 * constructor names a socket, a config and a status file after the process, writes the config and
 * starts a detached session. After that tmux() runs one client command per call and returns its
 * output, and the screen, key, title and clipboard methods are built on it. The end of the program
 * is learned from the status file instead, which the shell around the program writes. Waits repeat
 * a check until it holds or time runs out; the destructor stops the server and deletes the files.
 */
#include "tests/terminal/tmux_session.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/terminal_text.h"

#ifndef QUORLE_WIDE_SHIM
#define QUORLE_WIDE_SHIM ""
#endif

namespace quorle::test {
namespace {

// Returns the command's standard output. Its exit status is dropped, so a command that could not
// run and one that printed nothing both give an empty string.
std::string capture(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

// Blank rows in the middle are kept, so an index is a screen row; the newline that ends the text
// adds no extra row.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// Together with the process id this keeps the file names of several sessions in one process apart.
int counter = 0;

}  // namespace

std::string shellQuoted(std::string_view word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes: close them, add an escaped quote, open
      // them again. So it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

bool TmuxSession::available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(const std::string& shellCommand, const Options& options) {
  const std::string name = "quorle-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  socket_ = "/tmp/" + name + ".sock";
  config_ = "/tmp/" + name + ".conf";
  statusFile_ = "/tmp/" + name + ".status";
  {
    // The block ends the stream's life, so the config is flushed and closed before the tmux
    // command below reads it.
    std::ofstream conf(config_);
    // remain-on-exit keeps the pane and its last screen readable after the program has ended;
    // without the status line all rows belong to the program; set-clipboard lets the program fill
    // the paste buffer that clipboard() reads.
    conf << "set -g remain-on-exit on\n"
            "set -g status off\n"
            "set -g set-clipboard on\n"
            "set -g escape-time 10\n"
            "set -g default-terminal " << options.term << "\n";
  }
  environment_ = "LC_ALL=C.UTF-8 ";
  if (options.wideAmbiguous) {
    environment_ += "LD_PRELOAD=" + shellQuoted(QUORLE_WIDE_SHIM) + " ";
  }
  // The program runs under a shell that writes its exit status to a file:
  // tmux itself sometimes fails to reap a pane's process when several of
  // its servers run at once, and would never tell the status.
  std::string script = shellCommand + "; status=$?; " +
                       (options.after.empty() ? "" : options.after + "; ") + "echo $status > " +
                       shellQuoted(statusFile_);
  // env drops LD_PRELOAD so that the shim stays with tmux. exec leaves the shell that runs the
  // script as the pane's process, and pid() looks for the program among its children. The script
  // is quoted here as one word, and the whole command once more below.
  std::string command = "cd " + shellQuoted(options.directory) + " && exec env -u LD_PRELOAD " +
                        "LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c " + shellQuoted(script);
  tmux("new-session -d -x " + std::to_string(options.columns) + " -y " +
       std::to_string(options.rows) + " " + shellQuoted(command));
}

TmuxSession::~TmuxSession() {
  // The server goes first, while its socket still exists to reach it by.
  tmux("kill-server");
  std::remove(socket_.c_str());
  std::remove(config_.c_str());
  std::remove(statusFile_.c_str());
}

// The arguments reach the shell as they are, so callers quote what needs it. Errors are discarded:
// a failed command looks like one without output.
std::string TmuxSession::tmux(const std::string& arguments) {
  return capture(environment_ + "tmux -u -S " + socket_ + " -f " + config_ + " " + arguments +
                 " 2>/dev/null");
}

std::vector<std::string> TmuxSession::screen() { return lines(tmux("capture-pane -p")); }

std::string TmuxSession::row(int r) {
  std::vector<std::string> s = screen();
  return r >= 0 && r < static_cast<int>(s.size()) ? s[static_cast<std::size_t>(r)] : "";
}

std::string TmuxSession::screenWithAttributes() { return tmux("capture-pane -p -e"); }

bool TmuxSession::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The condition is tested before the clock, so it runs at least once even with a timeout of 0,
    // and once more after the last sleep.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool TmuxSession::waitForText(std::string_view utf8, int timeoutMs) {
  return waitUntil(
      [&] {
        for (const std::string& r : screen()) {
          if (r.find(utf8) != std::string::npos) return true;
        }
        return false;
      },
      timeoutMs);
}

bool TmuxSession::waitForExit(int timeoutMs) {
  return waitUntil([&] { return exited(); }, timeoutMs);
}

void TmuxSession::type(std::string_view utf8) { tmux("send-keys -l " + shellQuoted(utf8)); }

// The name is not quoted, so several names separated by blanks send several keys.
void TmuxSession::key(std::string_view name) { tmux("send-keys " + std::string(name)); }

void TmuxSession::bytes(std::string_view raw) {
  std::string hex;
  char buffer[4];
  // unsigned char keeps bytes from 0x80 up at two hex digits; "\x1B[" becomes "1b 5b ".
  for (unsigned char c : raw) {
    std::snprintf(buffer, sizeof buffer, "%02x ", c);
    hex += buffer;
  }
  tmux("send-keys -H " + hex);
}

void TmuxSession::resize(int columns, int rows) {
  tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::string TmuxSession::title() {
  std::string t = tmux("display-message -p '#{pane_title}'");
  while (!t.empty() && t.back() == '\n') t.pop_back();
  return t;
}

pid_t TmuxSession::pid() {
  int shell = std::atoi(tmux("display-message -p '#{pane_pid}'").c_str());
  if (shell <= 1) return -1;
  pid_t child = -1;
  waitUntil(
      [&] {
        // The shell may not have started the program yet, hence the polling. Empty output makes
        // atoi give 0, which counts as not found.
        std::string out = capture("pgrep -P " + std::to_string(shell));
        child = std::atoi(out.c_str());
        return child > 1;
      },
      5000);
  return child > 1 ? child : -1;
}

bool TmuxSession::exited() { return exitStatus().has_value(); }

std::optional<int> TmuxSession::exitStatus() {
  std::ifstream in(statusFile_);
  int status = 0;
  // The shell creates the file before echo fills it, so an empty file, like an absent one, means
  // that the program is not known to have ended.
  if (!(in >> status)) return std::nullopt;
  return status;
}

std::string TmuxSession::clipboard() { return tmux("show-buffer"); }

std::vector<std::pair<int, std::string>> columnsOf(std::string_view row, bool wideAmbiguous) {
  std::vector<std::pair<int, std::string>> out;
  int column = 0;
  for (std::size_t i = 0; i < row.size();) {
    auto b0 = static_cast<unsigned char>(row[i]);
    // The lead byte gives the length and the top bits: E3 81 82 has length 3 and starts with 3,
    // then 0xC1, then 0x3042.
    std::size_t length = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (std::size_t k = 1; k < length && i + k < row.size(); ++k) {
      cp = cp << 6 | (static_cast<unsigned char>(row[i + k]) & 0x3F);
    }
    out.emplace_back(column, std::string(row.substr(i, length)));
    // In the ambiguous case characters above U+00FF count as two columns, apart from the halfwidth
    // forms U+FF61 to U+FF9F.
    bool wide = platform::isEastAsianWide(cp) ||
                (wideAmbiguous && cp > 0xFF && !(cp >= 0xFF61 && cp <= 0xFF9F));
    column += wide ? 2 : 1;
    i += length;
  }
  return out;
}

int columnOf(std::string_view row, std::string_view text, bool wideAmbiguous) {
  std::size_t at = row.find(text);
  if (at == std::string_view::npos) return -1;
  // The column of a character put where the text starts.
  std::string before(row.substr(0, at));
  // It also keeps the list from being empty when the text starts the row: then "x" alone gives
  // column 0.
  before.push_back('x');
  return columnsOf(before, wideAmbiguous).back().first;
}

}  // namespace quorle::test
