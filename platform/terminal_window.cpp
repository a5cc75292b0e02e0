#include "platform/terminal_window.h"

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

#include "platform/terminal_clipboard.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_overlay.h"
#include "platform/terminal_screen.h"
#include "platform/terminal_terminfo.h"
#include "platform/terminal_text.h"
#include "runtime/encoding.h"

namespace quorle::platform {
namespace {

// --- what the signal handlers may touch --------------------------------------

int gInFd = -1, gOutFd = -1;
int gSignalPipe[2] = {-1, -1};
volatile sig_atomic_t gActive = 0;  // the terminal is in the window's modes
struct termios gSaved;
char gLeave[1024];
std::size_t gLeaveSize = 0;
bool gAtExitRegistered = false;
bool gInstance = false;

constexpr int kNotifySignals[] = {SIGWINCH, SIGHUP, SIGTERM, SIGINT, SIGTSTP, SIGCONT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT,
                                 SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};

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

void atExit() { restoreTerminalNow(); }

std::uint64_t monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

std::string localeCodeset() {
  const char* codeset = nl_langinfo(CODESET);
  std::string name = codeset && *codeset ? codeset : "ANSI_X3.4-1968";
  try {
    CellTextConverter probe(name);
    InputCharConverter probeInput(name);
  } catch (const std::runtime_error&) {
    name = "ANSI_X3.4-1968";  // a set iconv does not know: ASCII only
  }
  return name;
}

constexpr std::string_view kMouseOn = "\x1B[?1000h\x1B[?1006h";
constexpr std::string_view kMouseOff = "\x1B[?1006l\x1B[?1000l";
constexpr std::string_view kTitlePush = "\x1B[22;0t";
constexpr std::string_view kTitlePop = "\x1B[23;0t";
constexpr std::size_t kLongestTitle = 128;

}  // namespace

// -----------------------------------------------------------------------------

struct TerminalWindow::Impl {
  Impl(std::string_view title, const Options& options);
  ~Impl();

  // The terminal's modes.
  void enter();
  void leave(bool writeSequence);
  void installSignals();
  void restoreSignals();

  // Output.
  void send(std::string_view bytes);
  void render();
  void composeRow(int y);
  void querySize();
  void layout();
  void updateView();
  void rebuildOverlays();
  void setTitle(std::string_view cp932);
  void bell();

  // Input and events.
  void handleSignals();
  void readInput();
  void translate(const std::vector<DecodedInput>& inputs);
  void closeWindow(bool terminalLost);
  void suspend();
  void resize();
  void menuKey(std::uint8_t code);
  void setMenu(bool open);

  Options options;
  int in = 0, out = 1;
  struct termios raw {};
  std::string codeset;
  TerminalDescription description;
  CellTextConverter text;
  KeyDecoder decoder;
  Renderer renderer;
  std::string enterSequence, leaveSequence;

  CellGrid grid{Window::kColumns, Window::kRows};
  Rgb background{0, 0, 0};
  bool caretVisible = false;
  int caretColumn = 0, caretRow = 0;
  int focusColumn = 0, focusRow = 0;  // the last output, when the caret is hidden

  int terminalColumns = 80, terminalRows = 24;
  int viewX = 0, viewY = 0, viewColumns = 80, viewRows = 24;
  std::vector<ScreenRow> frame;
  bool everythingDirty = true;
  struct ScrollOp {
    int top, count, times;
  };
  std::vector<ScrollOp> scrolls;

  bool helpShown = false, menuShown = false;
  std::string helpTitle, helpText;
  CopyMenu menu;
  CellGrid helpGrid{1, 1}, menuGrid{1, 1};

  std::deque<Event> events;
  std::vector<DecodedInput> decoded;
  bool open = true;
  bool active = false;  // in raw mode on the alternate screen
  bool mouse = false;
  bool resumedBySelf = false;
  std::string pending;  // output not sent yet
};

TerminalWindow::Impl::Impl(std::string_view title, const Options& opts)
    : options(opts),
      codeset(localeCodeset()),
      description(describeTerminal(1, std::getenv("COLORTERM"))),
      text(codeset),
      decoder(codeset, description.keys, opts.escapeDelayMs),
      renderer(description.capabilities) {
  if (tcgetattr(in, &gSaved) != 0) throw std::runtime_error("cannot read the terminal's modes");
  raw = gSaved;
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

  const TerminalCapabilities& caps = description.capabilities;
  if (description.titleStack) enterSequence += kTitlePush;
  enterSequence += description.enterScreen;
  enterSequence += description.keypadOn;
  enterSequence += description.marginsOff;
  enterSequence += caps.hideCursor;

  leaveSequence += kMouseOff;
  leaveSequence += caps.resetAttributes;
  leaveSequence += description.marginsOn;
  leaveSequence += caps.showCursor;
  leaveSequence += description.keypadOff;
  if (description.leaveScreen.empty()) {
    leaveSequence += caps.clearScreen;  // no alternate screen: leave it clean
  } else {
    leaveSequence += description.leaveScreen;
  }
  if (description.titleStack) leaveSequence += kTitlePop;
  if (leaveSequence.size() > sizeof gLeave) leaveSequence.resize(sizeof gLeave);

  if (pipe2(gSignalPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot make the signal pipe");
  }
  gInFd = in;
  gOutFd = out;
  std::memcpy(gLeave, leaveSequence.data(), leaveSequence.size());
  gLeaveSize = leaveSequence.size();
  if (!gAtExitRegistered) {
    std::atexit(atExit);
    gAtExitRegistered = true;
  }
  installSignals();
  enter();

  setTitle(title);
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
  if (mouse) writeRaw(out, kMouseOn.data(), kMouseOn.size());
  querySize();
  layout();
  std::string o;
  renderer.clear(o);
  send(o);
}

void TerminalWindow::Impl::leave(bool writeSequence) {
  if (!active) return;
  active = false;
  gActive = 0;
  pending.clear();
  if (writeSequence) writeRaw(out, leaveSequence.data(), leaveSequence.size());
  tcsetattr(in, TCSANOW, &gSaved);
}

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

void TerminalWindow::Impl::querySize() {
  winsize ws{};
  if (ioctl(out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    terminalColumns = ws.ws_col;
    terminalRows = ws.ws_row;
  } else {
    terminalColumns = description.defaultColumns;
    terminalRows = description.defaultRows;
  }
}

void TerminalWindow::Impl::layout() {
  viewColumns = std::min(Window::kColumns, terminalColumns);
  viewRows = std::min(Window::kRows, terminalRows);
  renderer.resize(terminalColumns, terminalRows);
  frame.assign(static_cast<std::size_t>(terminalRows),
               ScreenRow(static_cast<std::size_t>(terminalColumns)));
  updateView();
  rebuildOverlays();
  everythingDirty = true;
}

void TerminalWindow::Impl::updateView() {
  int fx = caretVisible ? caretColumn : focusColumn;
  int fy = caretVisible ? caretRow : focusRow;
  auto follow = [](int focus, int& origin, int shown, int total) {
    if (focus < origin) origin = focus;
    if (focus >= origin + shown) origin = focus - shown + 1;
    origin = std::clamp(origin, 0, total - shown);
  };
  int x = viewX, y = viewY;
  follow(fx, x, viewColumns, Window::kColumns);
  follow(fy, y, viewRows, Window::kRows);
  if (x != viewX || y != viewY) {
    viewX = x;
    viewY = y;
    everythingDirty = true;
  }
}

void TerminalWindow::Impl::rebuildOverlays() {
  if (helpShown) helpGrid = helpOverlay(viewColumns, viewRows, helpTitle, helpText);
  if (menuShown) menuGrid = copyMenuOverlay(viewColumns, viewRows, menu.entry());
}

void TerminalWindow::Impl::composeRow(int y) {
  ScreenRow& row = frame[static_cast<std::size_t>(y)];
  std::fill(row.begin(), row.end(), ScreenCell::blank(background));
  if (y >= viewRows) return;
  gridToScreen(grid, viewY + y, viewX, viewColumns, text, row.data());
  if (helpShown) overlayScreen(helpGrid, y, text, row);
  if (menuShown) overlayScreen(menuGrid, y, text, row);
}

void TerminalWindow::Impl::render() {
  if (!active) return;
  std::string o = std::move(pending);
  pending.clear();
  if (!everythingDirty && !helpShown && !menuShown) {
    for (const ScrollOp& s : scrolls) {
      int a = std::max(s.top, viewY) - viewY;
      int b = std::min(s.top + s.count - 1, viewY + viewRows - 1) - viewY;
      if (b > a) renderer.scrollUp(a, b, s.times, o);
    }
  }
  scrolls.clear();
  updateView();
  for (int y = 0; y < terminalRows; ++y) {
    bool changed = everythingDirty || (y < viewRows && grid.dirty(viewY + y));
    if (!changed) continue;
    composeRow(y);
    renderer.drawRow(y, frame[static_cast<std::size_t>(y)], o);
  }
  grid.clearDirty();
  everythingDirty = false;
  bool caretShown = caretVisible && !menuShown && caretColumn >= viewX &&
                    caretColumn < viewX + viewColumns && caretRow >= viewY &&
                    caretRow < viewY + viewRows;
  renderer.placeCursor(caretShown, caretColumn - viewX, caretRow - viewY, o);
  send(o);
}

void TerminalWindow::Impl::setTitle(std::string_view cp932) {
  if (description.titleStart.empty()) return;
  std::size_t keep = 0;
  while (keep < cp932.size() && keep < kLongestTitle) {
    keep += isLeadByte(static_cast<unsigned char>(cp932[keep])) && keep + 1 < cp932.size() ? 2 : 1;
  }
  send(description.titleStart + text.sanitised(cp932.substr(0, keep)) + description.titleEnd);
}

void TerminalWindow::Impl::bell() {
  send(description.bellSound.empty() ? std::string("\a") : description.bellSound);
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
        case SIGTERM:
        case SIGINT: closeWindow(false); break;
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
  querySize();
  layout();
  std::string o;
  renderer.clear(o);
  send(o);
  events.push_back(Event{EventKind::Resize});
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

void TerminalWindow::Impl::readInput() {
  char buffer[4096];
  ssize_t n = ::read(in, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    closeWindow(true);  // end of input or EIO: the terminal went away
    return;
  }
  decoded.clear();
  decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)), monotonicMs(), decoded);
  translate(decoded);
}

void TerminalWindow::Impl::translate(const std::vector<DecodedInput>& inputs) {
  for (const DecodedInput& d : inputs) {
    if (!open) return;
    switch (d.kind) {
      case DecodedInput::Kind::Key:
        if (menuShown) {
          menuKey(d.code);
        } else {
          events.push_back(Event{EventKind::Key, d.code});
        }
        break;
      case DecodedInput::Kind::Help:
        if (!menuShown) events.push_back(Event{EventKind::HelpKey});
        break;
      case DecodedInput::Kind::Menu:
        setMenu(!menuShown);
        break;
      case DecodedInput::Kind::Refused:
        bell();
        break;
      case DecodedInput::Kind::DoubleClick:
        if (mouse && !menuShown) events.push_back(Event{EventKind::DoubleClick});
        break;
    }
  }
}

void TerminalWindow::Impl::setMenu(bool show) {
  menuShown = show;
  if (show) {
    menu = CopyMenu{};
    rebuildOverlays();
  }
  everythingDirty = true;
}

void TerminalWindow::Impl::menuKey(std::uint8_t code) {
  if (code == 0x03) {
    // The break key always reaches the program.
    setMenu(false);
    events.push_back(Event{EventKind::Key, code});
    return;
  }
  switch (menu.key(code)) {
    case CopyMenu::Outcome::Stay:
      rebuildOverlays();
      everythingDirty = true;
      break;
    case CopyMenu::Outcome::Close:
      setMenu(false);
      break;
    case CopyMenu::Outcome::Choose:
      setMenu(false);
      events.push_back(Event{menu.entry() == CopyMenu::Entry::Text ? EventKind::CopyText
                                                                   : EventKind::CopyPicture});
      break;
    case CopyMenu::Outcome::Refuse:
      bell();
      break;
  }
}

// -----------------------------------------------------------------------------

TerminalWindow::TerminalWindow(std::string_view title) : TerminalWindow(title, Options{}) {}

TerminalWindow::TerminalWindow(std::string_view title, const Options& options) {
  if (!::isatty(0) || !::isatty(1)) {
    throw std::runtime_error("standard input and output are not a terminal");
  }
  if (gInstance) throw std::runtime_error("the terminal has a window already");
  gInstance = true;
  try {
    impl_ = std::make_unique<Impl>(title, options);
  } catch (...) {
    gInstance = false;
    throw;
  }
}

TerminalWindow::~TerminalWindow() {
  impl_.reset();
  gInstance = false;
}

bool TerminalWindow::isOpen() const { return impl_->open; }

void TerminalWindow::drawCells(int row, int column, std::span<const Cell> cells) {
  Impl& w = *impl_;
  if (!w.open) return;
  w.grid.draw(row, column, cells);
  // A whole row from its start is a repaint, not output at the cursor.
  bool wholeRow = column == 0 && static_cast<int>(cells.size()) >= Window::kColumns;
  if (!wholeRow && row >= 0 && row < Window::kRows) {
    w.focusRow = row;
    w.focusColumn = std::clamp(column + static_cast<int>(cells.size()), 0, Window::kColumns - 1);
  }
}

void TerminalWindow::scrollUp(int top, int count, Rgb paper) {
  Impl& w = *impl_;
  if (!w.open || top < 0 || count <= 0 || top + count > Window::kRows) return;
  w.grid.scrollUp(top, count, paper);
  // Sent as the terminal's own scrolling at the next flush.
  if (!w.scrolls.empty() && w.scrolls.back().top == top && w.scrolls.back().count == count) {
    ++w.scrolls.back().times;
  } else {
    w.scrolls.push_back(Impl::ScrollOp{top, count, 1});
  }
}

void TerminalWindow::clear(Rgb paper) {
  Impl& w = *impl_;
  if (!w.open) return;
  w.grid.fill(paper);
  w.background = paper;
  w.scrolls.clear();
  w.everythingDirty = true;
}

void TerminalWindow::setCaret(bool visible, int column, int row) {
  Impl& w = *impl_;
  w.caretVisible = visible;
  w.caretColumn = std::clamp(column, 0, Window::kColumns - 1);
  w.caretRow = std::clamp(row, 0, Window::kRows - 1);
}

void TerminalWindow::flush() {
  if (impl_->open) impl_->render();
}

void TerminalWindow::beep() { impl_->bell(); }

void TerminalWindow::setTitle(std::string_view title) { impl_->setTitle(title); }

void TerminalWindow::setClipboardText(std::string_view cp932) {
  impl_->send(clipboardSequence(clipboardText(cp932)));
}

void TerminalWindow::setClipboardPicture(const std::vector<std::vector<Cell>>& rows,
                                         Rgb background) {
  impl_->send(clipboardSequence(svgPicture(rows, background)));
}

void TerminalWindow::setMouseReporting(bool on) {
  Impl& w = *impl_;
  if (w.mouse == on) return;
  w.mouse = on;
  w.send(on ? kMouseOn : kMouseOff);
}

void TerminalWindow::showHelp(std::string_view title, std::string_view cp932Text) {
  Impl& w = *impl_;
  w.helpShown = true;
  w.helpTitle = std::string(title);
  w.helpText = std::string(cp932Text);
  w.rebuildOverlays();
  w.everythingDirty = true;
  w.render();
}

void TerminalWindow::closeHelp() {
  Impl& w = *impl_;
  if (!w.helpShown) return;
  w.helpShown = false;
  w.everythingDirty = true;
  w.render();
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
      w.decoder.expire(monotonicMs(), w.decoded);
      w.translate(w.decoded);
    }
    if (!w.events.empty()) return take();
    if (!w.open) return Event{EventKind::Close};
    if (deadline && monotonicMs() >= *deadline) return std::nullopt;
  }
}

}  // namespace quorle::platform
