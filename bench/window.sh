#!/usr/bin/env bash
# quorle --window beside the least Qt Widgets window (bench/qt_label.cpp) on
# one Xvfb display: the time from the start to the window shown, the memory
# (resident set) once it waits (at the name prompt for quorle), and the
# processor time it takes while it waits for 5 seconds.
#   bash bench/window.sh [BUILD_DIR]      (a build with -DQUORLE_WINDOW=ON)
set -euo pipefail
build=${1:-build}
quorle=$build/app/quorle
label=$build/bench/bench_qt_label
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }; done
[ -x "$quorle" ] && [ -x "$label" ] || { echo "build $quorle and $label first" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

now_ms() { date +%s%3N; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }

# measure NAME TITLE SETTLE COMMAND...: start to shown, then memory and CPU.
measure() {
  local name=$1 title=$2 settle=$3
  shift 3
  local start pid shown
  start=$(now_ms)
  (cd "$work" && exec "$@" </dev/null >/dev/null 2>&1) &
  pid=$!
  # (xdotool's own --sync looks only twice a second.)
  until xdotool search --onlyvisible --limit 1 --name "^$title\$" >/dev/null 2>&1; do sleep 0.005; done
  shown=$(now_ms)
  sleep "$settle"
  # quorle starts quorle-window in its own place: the same process.
  local rss ticks0 ticks1
  rss=$(rss_kb "$pid")
  ticks0=$(cpu_ticks "$pid")
  sleep 5
  ticks1=$(cpu_ticks "$pid")
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  printf '%-14s start to shown %5d ms   resident %7d kB   CPU while waiting %d ticks in 5 s\n' \
    "$name" $((shown - start)) "$rss" $((ticks1 - ticks0))
}

# quorle waits at the name prompt after the title's two seconds.
measure "quorle-window" quorle 3 "$PWD/$quorle" --window
measure "qt label" qt-label 1 "$PWD/$label"
