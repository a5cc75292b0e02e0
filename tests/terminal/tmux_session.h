#pragma once
// A program running in a real terminal for the tests: a tmux server of its
// own (80 x 24 unless asked otherwise, UTF-8, TERM=tmux-256color), its
// screen read with capture-pane, keys sent with send-keys. Waits poll the
// screen with a deadline; nothing sleeps a fixed time.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorle::test {

class TmuxSession {
 public:
  struct Options {
    int columns = 80;
    int rows = 24;
    // Make tmux a terminal that draws East Asian ambiguous-width characters
    // two columns wide (a wcwidth shim loaded into the tmux server only).
    bool wideAmbiguous = false;
    std::string directory = ".";
    std::string term = "tmux-256color";
    // A shell command run after the program, before its status is written.
    std::string after;
  };

  static bool available();

  TmuxSession(const std::string& shellCommand, const Options& options);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The screen, one string per row (trailing blanks dropped), UTF-8.
  std::vector<std::string> screen();
  std::string row(int r);
  // The screen with its attributes as escape sequences.
  std::string screenWithAttributes();

  // Polls until the condition holds; false at the deadline.
  bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
  // Waits until some row holds the text.
  bool waitForText(std::string_view utf8, int timeoutMs = 10000);
  // Waits until the program has ended and its exit status is known.
  bool waitForExit(int timeoutMs = 10000);

  void type(std::string_view utf8);     // as typed characters
  void key(std::string_view tmuxName);  // Enter, Escape, F1, C-c, M-Space ...
  void bytes(std::string_view raw);     // as the terminal's own input bytes
  void resize(int columns, int rows);

  std::string title();
  // The program's process (the child of the pane's shell).
  pid_t pid();
  bool exited();
  // The exit status, 128 + the signal for a program killed by one.
  std::optional<int> exitStatus();
  // The newest paste buffer (what the program put on the clipboard).
  std::string clipboard();

  const std::string& socket() const { return socket_; }
  std::string tmux(const std::string& arguments);

 private:
  std::string socket_;
  std::string config_;
  std::string statusFile_;
  std::string environment_;  // prefix for the tmux server
};

// Shell quoting of one word.
std::string shellQuoted(std::string_view word);

// The terminal column at which each character of a captured row starts,
// for a terminal that draws ambiguous-width characters `wideAmbiguous`.
std::vector<std::pair<int, std::string>> columnsOf(std::string_view utf8Row, bool wideAmbiguous);
// The column of the text in the row, or -1.
int columnOf(std::string_view utf8Row, std::string_view text, bool wideAmbiguous = false);

}  // namespace quorle::test
