#include "platform/terminal_window.h"

// The terminal window's shell: the terminal's modes, the signals, waiting
// for input and writing output. What the terminal shows and what its keys
// mean is the view's (platform/terminal_view.h); this file only hands it the
// window's calls, the keys the decoder makes of what was read and the
// terminal's size, and writes the bytes it gives back.

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_locale.h"
#include "platform/terminal_terminfo.h"
#include "platform/terminal_text.h"
#include "platform/terminal_view.h"

namespace quorle::platform {
namespace {

// --- what the signal handlers may touch --------------------------------------
// Set before the handlers are installed. The handlers are the process's, so
// there is one set of these, and one window at a time: the one that holds
// the signal pipe.

int gInFd = -1, gOutFd = -1;
int gSignalPipe[2] = {-1, -1};
volatile sig_atomic_t gActive = 0;  // the terminal is in the window's modes
struct termios gSaved;
char gLeave[1024];
std::size_t gLeaveSize = 0;

constexpr int kNotifySignals[] = {SIGWINCH, SIGHUP, SIGTERM, SIGINT, SIGTSTP, SIGCONT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT,
                                 SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};

bool windowExists() { return gSignalPipe[0] >= 0; }

void writeRaw(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// Gives the terminal back; safe inside a signal handler.
void restoreTerminalNow() {
  if (!gActive) return;
  gActive = 0;
  int saved = errno;
  writeRaw(gOutFd, gLeave, gLeaveSize);
  tcsetattr(gInFd, TCSANOW, &gSaved);
  errno = saved;
}

void onNotify(int signal) {
  int saved = errno;
  char c = static_cast<char>(signal);
  if (gSignalPipe[1] >= 0) (void)!::write(gSignalPipe[1], &c, 1);
  errno = saved;
}

void onFatal(int signal) {
  restoreTerminalNow();
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered, with its default action, when this returns
}

// Once for the process, whichever window comes first: exit() runs this
// object's destructor as it runs the functions given to atexit().
void restoreAtExitOnce() {
  static const struct RestoreAtExit {
    ~RestoreAtExit() { restoreTerminalNow(); }
  } registered;
}

std::uint64_t monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

// The locale's character set, which must be able to show Japanese.
std::string localeCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  std::string name = codeset && *codeset ? codeset : "ANSI_X3.4-1968";
  if (std::optional<std::string> problem = characterSetProblem(name)) {
    throw std::runtime_error(*problem);
  }
  return name;
}

constexpr std::string_view kTitlePush = "\x1B[22;0t";
constexpr std::string_view kTitlePop = "\x1B[23;0t";

// The modes the window runs in: raw input, no output processing.
struct termios rawModes(const struct termios& saved) {
  struct termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Signals stay on for Ctrl+Z alone: Ctrl+C and Ctrl+\ are keys.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;
  raw.c_cc[VINTR] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
#ifdef VDSUSP
  raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// Into the window's screen, and out of it again.
std::string enteringSequence(const TerminalDescription& d) {
  std::string s;
  if (d.titleStack) s += kTitlePush;
  s += d.enterScreen;
  s += d.keypadOn;
  s += d.marginsOff;
  s += d.capabilities.hideCursor;
  return s;
}

std::string leavingSequence(const TerminalDescription& d) {
  std::string s;
  s += TerminalView::kMouseOff;
  s += d.capabilities.resetAttributes;
  s += d.marginsOn;
  s += d.capabilities.showCursor;
  s += d.keypadOff;
  if (d.leaveScreen.empty()) {
    s += d.capabilities.clearScreen;  // no alternate screen: leave it clean
  } else {
    s += d.leaveScreen;
  }
  if (d.titleStack) s += kTitlePop;
  return s;
}

}  // namespace

// -----------------------------------------------------------------------------

struct TerminalWindow::Impl {
  Impl(std::string_view title, const Options& options);
  ~Impl();

  // The terminal's modes and the signals.
  void enter();
  void leave(bool writeSequence);
  void installSignals();
  void restoreSignals();
  void suspend();

  // Output.
  void send(std::string_view bytes);
  void render();
  void flush();
  void takeSize();

  // Input and events.
  void handleSignals();
  void readInput();
  void translate(const std::vector<DecodedInput>& inputs, std::uint64_t nowMs);
  void closeWindow(bool terminalLost);
  void resize();

  int in = 0, out = 1;
  struct termios raw {};
  std::string enterSequence, leaveSequence;
  std::string codeset;
  TerminalDescription description;
  KeyDecoder decoder;
  TerminalView view;

  std::deque<Event> events;
  std::vector<DecodedInput> decoded;
  bool open = true;
  bool active = false;  // in raw mode on the alternate screen
  bool resumedBySelf = false;
};

TerminalWindow::Impl::Impl(std::string_view title, const Options& options)
    : codeset(localeCodeset()),
      description(describeTerminal(1, std::getenv("COLORTERM"))),
      decoder(codeset, description.keys, options.escapeDelayMs),
      view(codeset, description) {
  if (tcgetattr(in, &gSaved) != 0) throw std::runtime_error("cannot read the terminal's modes");
  raw = rawModes(gSaved);
  enterSequence = enteringSequence(description);
  leaveSequence = leavingSequence(description);
  if (leaveSequence.size() > sizeof gLeave) leaveSequence.resize(sizeof gLeave);

  if (pipe2(gSignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make the signal pipe");
  }
  gInFd = in;
  gOutFd = out;
  std::memcpy(gLeave, leaveSequence.data(), leaveSequence.size());
  gLeaveSize = leaveSequence.size();
  restoreAtExitOnce();
  installSignals();
  enter();

  std::string o;
  view.setTitle(title, o);
  send(o);
  render();
}

TerminalWindow::Impl::~Impl() {
  leave(true);
  restoreSignals();
  for (int& fd : gSignalPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void TerminalWindow::Impl::installSignals() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = onNotify;
  sa.sa_flags = SA_RESTART;
  for (int s : kNotifySignals) sigaction(s, &sa, nullptr);
  struct sigaction fatal {};
  sigemptyset(&fatal.sa_mask);
  fatal.sa_handler = onFatal;
  for (int s : kFatalSignals) sigaction(s, &fatal, nullptr);
}

void TerminalWindow::Impl::restoreSignals() {
  for (int s : kNotifySignals) ::signal(s, SIG_DFL);
  for (int s : kFatalSignals) ::signal(s, SIG_DFL);
}

void TerminalWindow::Impl::enter() {
  if (active) return;
  tcsetattr(in, TCSANOW, &raw);
  active = true;
  gActive = 1;
  writeRaw(out, enterSequence.data(), enterSequence.size());
  if (view.mouseReporting()) {
    writeRaw(out, TerminalView::kMouseOn.data(), TerminalView::kMouseOn.size());
  }
  takeSize();
}

void TerminalWindow::Impl::leave(bool writeSequence) {
  if (!active) return;
  active = false;
  gActive = 0;
  if (writeSequence) writeRaw(out, leaveSequence.data(), leaveSequence.size());
  tcsetattr(in, TCSANOW, &gSaved);
}

void TerminalWindow::Impl::suspend() {
  leave(true);
  struct sigaction dfl {}, ours {};
  sigemptyset(&dfl.sa_mask);
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::kill(::getpid(), SIGTSTP);  // stops here until continued
  sigaction(SIGTSTP, &ours, nullptr);
  resumedBySelf = true;
  enter();
  events.push_back(Event{EventKind::Repaint});
}

// --- output --------------------------------------------------------------------

void TerminalWindow::Impl::send(std::string_view bytes) {
  if (!active || bytes.empty()) return;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    ssize_t n = ::write(out, rest.data(), rest.size());
    if (n > 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{out, POLLOUT, 0};
      ::poll(&p, 1, 1000);
      continue;
    }
    closeWindow(true);  // the terminal is gone
    return;
  }
}

void TerminalWindow::Impl::render() {
  if (!active) return;
  std::string o;
  view.render(o);
  send(o);
}

void TerminalWindow::Impl::flush() {
  if (!active) return;
  std::string o;
  view.flush(o);
  send(o);
}

// The terminal's size now, and a picture that starts from a clear screen.
void TerminalWindow::Impl::takeSize() {
  int columns = description.defaultColumns, rows = description.defaultRows;
  winsize ws{};
  if (ioctl(out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    columns = ws.ws_col;
    rows = ws.ws_row;
  }
  std::string o;
  view.resize(columns, rows, o);
  send(o);
}

// --- events --------------------------------------------------------------------

void TerminalWindow::Impl::closeWindow(bool terminalLost) {
  if (!open) return;
  open = false;
  // The window is gone at once: the terminal is the user's again (if it is
  // still there), so that what is written afterwards lands on its screen.
  leave(!terminalLost);
  events.clear();
  events.push_back(Event{EventKind::Close});
}

void TerminalWindow::Impl::handleSignals() {
  char buffer[64];
  bool resized = false;
  for (;;) {
    ssize_t n = ::read(gSignalPipe[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      switch (buffer[i]) {
        case SIGWINCH: resized = true; break;
        case SIGHUP: closeWindow(false); break;
        case SIGTERM: closeWindow(false); break;
        case SIGINT:
          // An interrupt from outside is the break key, as Ctrl+C typed.
          translate({DecodedInput{DecodedInput::Kind::Key, keys::Break}}, monotonicMs());
          break;
        case SIGTSTP:
          if (open) suspend();
          break;
        case SIGCONT:
          if (resumedBySelf) {
            resumedBySelf = false;
          } else if (open) {
            // Stopped by someone else: the terminal may have been changed
            // meanwhile; take it over again and repaint.
            leave(false);
            enter();
            events.push_back(Event{EventKind::Repaint});
          }
          break;
        default: break;
      }
    }
  }
  if (resized && open && active) resize();
}

void TerminalWindow::Impl::resize() {
  takeSize();
  events.push_back(Event{EventKind::Resize});
}

void TerminalWindow::Impl::readInput() {
  char buffer[4096];
  ssize_t n = ::read(in, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    closeWindow(true);  // end of input or EIO: the terminal went away
    return;
  }
  decoded.clear();
  const std::uint64_t now = monotonicMs();
  decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)), now, decoded);
  translate(decoded, now);
}

void TerminalWindow::Impl::translate(const std::vector<DecodedInput>& inputs, std::uint64_t nowMs) {
  for (const DecodedInput& d : inputs) {
    if (!open) return;
    std::string o;
    std::optional<Event> event = view.input(d, nowMs, o);
    send(o);  // a refused key's bell; the terminal may be gone after it
    if (event && open) events.push_back(*event);
  }
}

// -----------------------------------------------------------------------------

TerminalWindow::TerminalWindow(std::string_view title) : TerminalWindow(title, Options{}) {}

TerminalWindow::TerminalWindow(std::string_view title, const Options& options) {
  if (!::isatty(0) || !::isatty(1)) {
    throw std::runtime_error(kNotATerminal);
  }
  if (windowExists()) throw std::runtime_error("the terminal has a window already");
  impl_ = std::make_unique<Impl>(title, options);
}

TerminalWindow::~TerminalWindow() = default;

bool TerminalWindow::isOpen() const { return impl_->open; }

void TerminalWindow::drawCells(int row, int column, std::span<const Cell> cells) {
  if (impl_->open) impl_->view.drawCells(row, column, cells);
}

void TerminalWindow::scrollUp(int top, int count, Rgb paper) {
  if (impl_->open) impl_->view.scrollUp(top, count, paper);
}

void TerminalWindow::clear(Rgb paper) {
  if (impl_->open) impl_->view.clear(paper);
}

void TerminalWindow::setCaret(bool visible, int column, int row) {
  impl_->view.setCaret(visible, column, row);
}

void TerminalWindow::flush() {
  if (impl_->open) impl_->flush();
}

void TerminalWindow::beep() {
  std::string o;
  impl_->view.beep(monotonicMs(), o);
  impl_->send(o);
}

void TerminalWindow::setTitle(std::string_view title) {
  std::string o;
  impl_->view.setTitle(title, o);
  impl_->send(o);
}

void TerminalWindow::setClipboardText(std::string_view cp932) {
  std::string o;
  impl_->view.setClipboardText(cp932, o);
  impl_->send(o);
}

void TerminalWindow::setClipboardPicture(const std::vector<std::vector<Cell>>& rows,
                                         Rgb background) {
  std::string o;
  impl_->view.setClipboardPicture(rows, background, o);
  impl_->send(o);
}

void TerminalWindow::setMouseReporting(bool on) {
  std::string o;
  impl_->view.setMouseReporting(on, o);
  impl_->send(o);
}

void TerminalWindow::showHelp(std::string_view title, std::string_view cp932Text) {
  std::string o;
  impl_->view.showHelp(title, cp932Text, o);
  impl_->send(o);
}

void TerminalWindow::closeHelp() {
  std::string o;
  impl_->view.closeHelp(o);
  impl_->send(o);
}

std::uint64_t TerminalWindow::tickMs() { return monotonicMs(); }

std::optional<Event> TerminalWindow::nextEvent(std::optional<int> timeoutMs) {
  Impl& w = *impl_;
  auto take = [&w]() {
    Event e = w.events.front();
    w.events.pop_front();
    return e;
  };
  if (!w.events.empty()) return take();
  if (!w.open) return Event{EventKind::Close};

  std::optional<std::uint64_t> deadline;
  if (timeoutMs) deadline = monotonicMs() + static_cast<std::uint64_t>(std::max(0, *timeoutMs));
  for (;;) {
    w.render();
    if (!w.events.empty()) return take();
    if (!w.open) return Event{EventKind::Close};

    std::uint64_t now = monotonicMs();
    int wait = -1;
    if (deadline) wait = static_cast<int>(*deadline > now ? *deadline - now : 0);
    if (std::optional<std::uint64_t> keyDeadline = w.decoder.deadline()) {
      int keyWait = static_cast<int>(*keyDeadline > now ? *keyDeadline - now : 0);
      wait = wait < 0 ? keyWait : std::min(wait, keyWait);
    }
    pollfd fds[2] = {{w.in, POLLIN, 0}, {gSignalPipe[0], POLLIN, 0}};
    int n = ::poll(fds, 2, wait);
    if (n < 0 && errno != EINTR) {
      w.closeWindow(true);
      continue;
    }
    if (n > 0 && (fds[1].revents & POLLIN)) w.handleSignals();
    if (n > 0 && w.open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
      if (fds[0].revents & POLLNVAL) {
        w.closeWindow(true);
      } else {
        w.readInput();
      }
    }
    if (w.open) {
      w.decoded.clear();
      const std::uint64_t now = monotonicMs();
      w.decoder.expire(now, w.decoded);
      w.translate(w.decoded, now);
    }
    if (!w.events.empty()) return take();
    if (!w.open) return Event{EventKind::Close};
    if (deadline && monotonicMs() >= *deadline) return std::nullopt;
  }
}

}  // namespace quorle::platform
