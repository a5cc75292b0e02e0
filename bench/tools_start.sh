#!/usr/bin/env bash
# The command-line tools as whole processes, beside their floors, in the same
# run: each pair of commands runs in turns (A B A B ...), so that both meet
# the same state of a busy machine, and each figure is the median of the
# runs; a ratio is the median of the pairs' ratios, with the quartiles of
# those ratios for the spread.
#
#   quorle check NAME     beside bench/read_set.c, a small C program that
#                         reads the same eight files and counts their lines;
#   quorle-tools check    the same without quorle's hand-over to the tools'
#                         program;
#   quorle export NAME    beside `iconv -f CP932 -t UTF-8` over the eight
#                         files;
#   quorle --version      beside quorle-tools --version: what the hand-over
#                         costs; and quorle-tools --version beside the C
#                         program's start (`read_set` with no argument).
#
# The set: 300 questions imported from a CSV (question texts of about 40
# bytes, choices of about 20, Japanese and ASCII). Times are the wall clock
# from the start of a process to its end and its CPU time (user + system,
# from wait4).
#
# Usage: bench/tools_start.sh path/to/quorle [runs]
# (the Release build's build-bench/app/quorle; quorle-tools beside its files).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
quorle="$(realpath "${1:?usage: bench/tools_start.sh path/to/quorle [runs]}")"
runs="${2:-200}"
tools="$(dirname "$quorle")/../messages/quorle-tools"
[[ -x "$tools" ]] || tools="$(dirname "$quorle")/../lib/quorle/quorle-tools"
[[ -x "$tools" ]] || { echo "tools_start.sh: no quorle-tools beside $quorle" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/read_set" "$here/bench/read_set.c"
cd "$work"
python3 - <<'PYTHON'
import csv
pieces = ["なぞなぞ", "パンはパンでも", "ABC ", "食べられないパンは", "なに？", "上は大水、下は大火事。",
          "(1)", "これなあに"]
def text(size, seed):
    out, i = "", seed
    while len((out + pieces[i % len(pieces)]).encode("cp932")) <= size:
        out += pieces[i % len(pieces)]
        i += 1
    return out
marks = "①②③④⑤"
with open("set.csv", "w", newline="") as f:
    w = csv.writer(f)
    for n in range(300):
        w.writerow([text(44, n)] + [marks[c] + text(19, n + c) for c in range(5)] + [str(1 + n % 5)])
PYTHON
"$quorle" import RIDDLES set.csv
files=(RIDDLES.Q RIDDLES.S1 RIDDLES.S2 RIDDLES.S3 RIDDLES.S4 RIDDLES.S5 RIDDLES.A RIDDLES.NO)
exec python3 - "$runs" "$quorle" "$tools" "$work/read_set" "${files[@]}" <<'PYTHON'
import os, statistics, sys, time
runs = int(sys.argv[1])
quorle, tools, read_set = sys.argv[2:5]
files = sys.argv[5:]
devnull = os.open(os.devnull, os.O_WRONLY)

def run(argv):
    """Wall and CPU seconds of one run of argv, its output thrown away."""
    # posix_spawn: the child shares this process's memory until it runs
    # the program, so that none of the copying a fork does is timed.
    t0 = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1),
                                       (os.POSIX_SPAWN_DUP2, devnull, 2)])
    _, status, usage = os.wait4(pid, 0)
    wall = time.perf_counter() - t0
    if not 0 <= os.waitstatus_to_exitcode(status) <= 2:
        sys.exit("tools_start.sh: %s exited %d" % (argv, os.waitstatus_to_exitcode(status)))
    return wall, usage.ru_utime + usage.ru_stime

def quartiles(values):
    values = sorted(values)
    return values[len(values) // 4], statistics.median(values), values[3 * len(values) // 4]

def pair(label, a, b):
    for _ in range(3):  # warm-up
        run(a), run(b)
    wa, wb, ca, cb = [], [], [], []
    for _ in range(runs):
        x, y = run(a), run(b)
        wa.append(x[0]); wb.append(y[0]); ca.append(x[1]); cb.append(y[1])
    wall = quartiles([p / q for p, q in zip(wa, wb)])
    cpu = quartiles([p / q for p, q in zip(ca, cb) if q > 0])
    print("%-44s wall %6.3f / %6.3f ms = %.2f (%.2f-%.2f)   cpu %6.3f / %6.3f ms = %.2f (%.2f-%.2f)" % (
        label, statistics.median(wa) * 1e3, statistics.median(wb) * 1e3, wall[1], wall[0], wall[2],
        statistics.median(ca) * 1e3, statistics.median(cb) * 1e3, cpu[1], cpu[0], cpu[2]))

iconv = ["/usr/bin/iconv", "-f", "CP932", "-t", "UTF-8"] + files
print("%d runs of each, in turns; ratio = median of the pairs' ratios (quartiles)" % runs)
pair("quorle check / the C read", [quorle, "check", "RIDDLES"], [read_set, "RIDDLES"])
pair("quorle-tools check / the C read", [tools, "check", "RIDDLES"], [read_set, "RIDDLES"])
pair("quorle export / iconv", [quorle, "export", "RIDDLES"], iconv)
pair("quorle --version / quorle-tools --version", [quorle, "--version"], [tools, "--version"])
pair("quorle-tools --version / the C start", [tools, "--version"], [read_set])
PYTHON
