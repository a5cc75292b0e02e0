#!/usr/bin/env bash
# The terminal front end measured through a pseudo-terminal, beside
# `vim -u NONE` and `nano` measured the same way in the same run:
#
#   idle CPU at each wait (quorle: the name prompt, a yes/no question, the
#   key wait of a failure report; the others: waiting for a key), as a
#   share of one core over 5 seconds, from /proc/PID/schedstat (the time on
#   a CPU in nanoseconds; /proc/PID/stat counts only in clock ticks);
#   the echo of a typed key: from the write of the key to the pseudo-
#   terminal until its echo has been read back, median and 90th percentile
#   of 200 keys;
#   the echo beside its floor: quorle at the name prompt, nano at the end
#   of a line and cat with the terminal in raw mode (which reads each byte
#   and writes it back: the least a program can do for an echo), one key to
#   each in turn, 400 keys each, medians and their ratio to cat's;
#   the bytes sent per typed key: all the program writes from the key until
#   it has been quiet for 20 ms, over the same 200 keys (quorle: at the name
#   prompt; the editors: typing into the empty last line of the file);
#   start-up, median of 9 starts of each, the three in turn: from the start
#   of the process until the first byte it writes, and until the last byte
#   of its first screen (the last it writes before 300 ms without output:
#   for quorle the title screen, which then stays for two seconds; for the
#   editors the file's text with their bars);
#   memory: VmHWM of /proc/PID/status at the first wait (quorle: the name
#   prompt; the editors: the file shown), median of the same 9 starts, and
#   the peak of the whole run (quorle: after the yes/no question and after
#   the key wait of a failure, whose report loads the message library).
#
# Usage: bench/terminal.sh [path/to/quorle]
# Without a path it builds a Release quorle in build-terminal-release/.
# nano is installed with apt-get when it is missing.

set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
quorle="${1:-}"
if [[ -z "$quorle" ]]; then
  build="$here/build-terminal-release"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORLE_BENCH=OFF >/dev/null
  cmake --build "$build" --target quorle >/dev/null
  quorle="$build/app/quorle"
fi
[[ -x "$quorle" ]] || { echo "terminal.sh: no program at $quorle" >&2; exit 2; }
# The measured programs start in a directory of their own.
quorle=$(realpath "$quorle")

if ! command -v nano >/dev/null 2>&1; then
  echo "terminal.sh: installing nano for the comparison" >&2
  apt-get install -y -qq nano >/dev/null 2>&1 || { apt-get update -qq && apt-get install -y -qq nano >/dev/null; }
fi
command -v vim >/dev/null 2>&1 || { apt-get install -y -qq vim-tiny >/dev/null 2>&1 || true; }

exec python3 - "$quorle" <<'PYTHON'
import fcntl, os, pty, signal, statistics, struct, sys, tempfile, termios, threading, time

QUORLE = sys.argv[1]
IDLE_SECONDS = 5.0
KEYS = 200
STARTS = 9
QUIET_MS = 20

class Pty:
    """A program on a pseudo-terminal of 80 x 24, its output read all the time."""

    def __init__(self, argv, cwd, env_extra=None):
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("COLORTERM", None)
        if env_extra:
            env.update(env_extra)
        self.started = time.perf_counter()
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(cwd)
            os.execvpe(argv[0], argv, env)
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        self.pid, self.fd = pid, fd
        self.output = bytearray()
        self.first = None  # when the first byte came
        self.last = None   # when the latest bytes came
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                data = b""
            with self.cond:
                if not data:
                    self.closed = True
                    self.cond.notify_all()
                    return
                now = time.perf_counter()
                if self.first is None:
                    self.first = now
                self.last = now
                self.output += data
                self.cond.notify_all()

    def mark(self):
        with self.cond:
            return len(self.output)

    def wait_for(self, text, since=0, timeout=10.0):
        """Waits until `text` (bytes) is in the output after `since`; returns the time."""
        deadline = time.perf_counter() + timeout
        with self.cond:
            while self.output.find(text, since) < 0:
                left = deadline - time.perf_counter()
                if left <= 0:
                    raise TimeoutError("no %r on the screen" % text)
                self.cond.wait(left)
            return time.perf_counter()

    def send(self, data):
        os.write(self.fd, data)

    def cpu_ns(self):
        total = 0
        for task in os.listdir("/proc/%d/task" % self.pid):
            with open("/proc/%d/task/%s/schedstat" % (self.pid, task)) as f:
                total += int(f.read().split()[0])
        return total

    def idle_share(self):
        """The share of one core used while nothing happens, in percent."""
        time.sleep(0.3)  # let the last screen settle
        a, t0 = self.cpu_ns(), time.perf_counter()
        time.sleep(IDLE_SECONDS)
        b, t1 = self.cpu_ns(), time.perf_counter()
        return 100.0 * (b - a) / ((t1 - t0) * 1e9)

    def first_screen_ms(self, marker, quiet_ms=300):
        """When the first byte came and when the last byte of the first
        screen (with `marker` on it) came, in ms from the start."""
        self.wait_for(marker)
        self.quiet(quiet_ms)
        with self.cond:
            return (self.first - self.started) * 1000.0, (self.last - self.started) * 1000.0

    def peak_kb(self):
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def quiet(self, ms):
        """Waits until nothing has come for `ms` milliseconds."""
        while True:
            before = self.mark()
            time.sleep(ms / 1000.0)
            if self.mark() == before:
                return

    def echo_ms(self, erase):
        """Median and 90th percentile of the echo of a typed key, in ms, and
        the bytes written per key."""
        times = []
        sent = 0
        for i in range(KEYS):
            key = b"xz"[i % 2 : i % 2 + 1]
            since = self.mark()
            t0 = time.perf_counter()
            self.send(key)
            t1 = self.wait_for(key, since)
            times.append((t1 - t0) * 1000.0)
            self.quiet(QUIET_MS)
            sent += self.mark() - since
            if i % 20 == 19:  # keep the line short
                self.send(erase * 20)
                time.sleep(0.05)
                self.quiet(QUIET_MS)
        times.sort()
        return statistics.median(times), times[int(len(times) * 0.9)], sent / KEYS

    def stop(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            pass


def one_start(argv, marker, cwd, ready):
    """First byte, last byte of the first screen, and memory at the first
    wait (`ready` on the screen) of one start."""
    p = Pty(argv, cwd)
    first, last = p.first_screen_ms(marker)
    p.wait_for(ready)
    time.sleep(0.1)
    memory = p.peak_kb()
    p.stop()
    return first, last, memory


def starts(programs):
    """The medians of STARTS starts of each program, the programs in turn so
    that they meet the same machine. `programs`: name -> (argv, marker, cwd,
    ready)."""
    taken = {name: [] for name in programs}
    for _ in range(STARTS):
        for name, (argv, marker, cwd, ready) in programs.items():
            taken[name].append(one_start(argv, marker, cwd, ready))
    return {name: {"first": statistics.median(t[0] for t in runs),
                   "last": statistics.median(t[1] for t in runs),
                   "memory": statistics.median(t[2] for t in runs)}
            for name, runs in taken.items()}


def quorle_figures(work):
    figures = {}
    p = Pty([QUORLE], work)
    p.wait_for("ファイル名=".encode())
    figures["idle:name prompt"] = p.idle_share()
    figures["echo"] = p.echo_ms(b"\x7f")
    p.send(b"\x7f" * 300)
    time.sleep(0.2)
    since = p.mark()
    p.send(b"set\r")
    p.wait_for("何問目".encode(), since)
    since = p.mark()
    p.send(b"1\r")
    p.wait_for("(Y/N)".encode(), since)
    figures["idle:yes/no question"] = p.idle_share()
    figures["peak"] = p.peak_kb()
    p.stop()

    # A failure: a question file of 301 questions stops the load.
    for ext in (".Q", ".S1", ".S2", ".S3", ".S4", ".S5", ".A"):
        with open(os.path.join(work, "big" + ext), "wb") as f:
            f.write(b"x\r\n" * 301 + b"\x1a")
    with open(os.path.join(work, "big.NO"), "wb") as f:
        f.write(b" 301\r\n\x1a")
    p = Pty([QUORLE], work)
    p.wait_for("ファイル名=".encode())
    since = p.mark()
    p.send(b"big\r")
    p.wait_for("任意のキー".encode(), since)
    figures["idle:failure key wait"] = p.idle_share()
    figures["peak"] = max(figures["peak"], p.peak_kb())
    p.stop()
    return figures


def echo_in_turns(programs, keys=2 * KEYS):
    """The echo of a typed key of each program, one key to each in turn so
    that all meet the same machine: `programs` is a list of (name, Pty,
    erase); gives name -> (median ms, 90th percentile ms)."""
    times = {name: [] for name, _, _ in programs}
    for i in range(keys):
        key = b"xz"[i % 2 : i % 2 + 1]
        for name, p, erase in programs:
            since = p.mark()
            t0 = time.perf_counter()
            p.send(key)
            t1 = p.wait_for(key, since)
            times[name].append((t1 - t0) * 1000.0)
            p.quiet(QUIET_MS)
        if i % 20 == 19:  # keep the lines short
            for name, p, erase in programs:
                if erase:
                    p.send(erase * 20)
            time.sleep(0.05)
            for name, p, erase in programs:
                p.quiet(QUIET_MS)
    out = {}
    for name, t in times.items():
        t.sort()
        out[name] = (statistics.median(t), t[int(len(t) * 0.9)])
    return out

def echo_floor(qwork, nwork, cwork):
    """quorle at its name prompt and nano at the end of a line, beside the
    floor of an echo: cat with the terminal in raw mode, which reads each
    byte and writes it back (the same wake-up, read and write)."""
    q = Pty([QUORLE], qwork)
    q.wait_for("ファイル名=".encode())
    n = Pty(editor_command(["nano", "--ignorercfile"], nwork), nwork)
    n.wait_for(b"MARKER")
    c = Pty(["sh", "-c", "stty raw -echo && exec cat"], cwork)
    time.sleep(0.5)
    since = c.mark()
    c.send(b"!")
    c.wait_for(b"!", since)
    for p in (q, n, c):
        p.quiet(200)
    try:
        return echo_in_turns([("quorle", q, b"\x7f"), ("nano", n, b"\x7f"),
                              ("cat, raw mode", c, b"")])
    finally:
        for p in (q, n, c):
            p.stop()

def editor_command(argv, work):
    """The editor on a file of two lines, on the empty second one: typed at
    the end of a line, as at quorle's prompt."""
    path = os.path.join(work, "text.txt")
    with open(path, "w") as f:
        f.write("MARKER line of text\n\n")
    return argv + ["+2", path]


def editor_figures(argv, work, before_typing, erase):
    figures = {}
    p = Pty(argv, work)
    p.wait_for(b"MARKER")
    time.sleep(0.5)
    figures["idle:waiting for a key"] = p.idle_share()
    p.send(before_typing)
    time.sleep(0.2)
    figures["echo"] = p.echo_ms(erase)
    figures["peak"] = p.peak_kb()
    p.stop()
    return figures


with tempfile.TemporaryDirectory() as qwork, tempfile.TemporaryDirectory() as vwork, \
        tempfile.TemporaryDirectory() as nwork, tempfile.TemporaryDirectory() as cwork:
    vim = editor_command(["vim", "-u", "NONE", "-N"], vwork)
    nano = editor_command(["nano", "--ignorercfile"], nwork)
    started = starts({
        "quorle": ([QUORLE], "-presents-".encode(), qwork, "ファイル名=".encode()),
        "vim -u NONE": (vim, b"MARKER", vwork, b"MARKER"),
        "nano": (nano, b"MARKER", nwork, b"MARKER"),
    })
    columns = [
        ("quorle", quorle_figures(qwork)),
        ("vim -u NONE", editor_figures(vim, vwork, b"i", b"\x08")),
        ("nano", editor_figures(nano, nwork, b"", b"\x7f")),
    ]
    for name, figures in columns:
        figures.update(started[name])
    floor = echo_floor(qwork, nwork, cwork)

rows = [
    ("idle CPU, name prompt (% of a core)", "idle:name prompt", "<= 0.1"),
    ("idle CPU, yes/no question", "idle:yes/no question", "<= 0.1"),
    ("idle CPU, failure key wait", "idle:failure key wait", "<= 0.1"),
    ("idle CPU, waiting for a key", "idle:waiting for a key", ""),
    ("key echo median (ms)", "echo:0", "< 1"),
    ("key echo 90th percentile (ms)", "echo:1", ""),
    ("bytes sent per typed key", "echo:2", ""),
    ("start-up to the first byte (ms)", "first", ""),
    ("start-up to the first screen's last byte (ms)", "last", "< 20"),
    ("memory at the first wait, VmHWM (MB)", "memory", ""),
    ("peak memory of the run, VmHWM (MB)", "peak", "< 8"),
]

def cell(figures, key):
    if key.startswith("echo:"):
        value = figures.get("echo")
        if not value:
            return "-"
        return ("%.1f" if key == "echo:2" else "%.3f") % value[int(key[5:])]
    if key not in figures:
        return "-"
    value = figures[key]
    if key in ("peak", "memory"):
        return "%.2f" % (value / 1024.0)
    if key.startswith("idle:"):
        return "%.4f" % value
    return "%.1f" % value

width = max(len(r[0]) for r in rows) + 2
header = "%-*s %-8s" % (width, "measure", "target") + "".join("%14s" % name for name, _ in columns)
print(header)
print("-" * len(header))
for label, key, target in rows:
    print("%-*s %-8s" % (width, label, target) + "".join("%14s" % cell(f, key) for _, f in columns))
cat_median = floor["cat, raw mode"][0]
print("\nkey echo beside its floor, %d keys to each in turn (ms; ratio of the medians):" % (2 * KEYS))
for name, (median, p90) in floor.items():
    print("  %-16s median %.3f  90th percentile %.3f  %.2f x the floor" %
          (name, median, p90, median / cat_median))
print("\nquorle: %s; pseudo-terminal 80 x 24, TERM=xterm-256color, C.UTF-8" % QUORLE)
PYTHON
