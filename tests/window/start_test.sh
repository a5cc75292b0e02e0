#!/usr/bin/env bash
# How quorle chooses the window, with a copy of the program that has no
# quorle-window beside it: --window says it is not installed (2); started
# with no terminal and a display it falls back to the terminal editor,
# which refuses to start without a terminal (2), as it always did.
# Then with the window beside it, on displays that cannot be reached: no
# abort, but the end quorle makes where it cannot start (2), and on Qt's
# offscreen platform a window that starts whatever DISPLAY says.
#   start_test.sh QUORLE QUORLE_WINDOW
set -uo pipefail
quorle=$1
window=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$work/bin"
cp "$quorle" "$work/bin/quorle"

DISPLAY= WAYLAND_DISPLAY= "$work/bin/quorle" --window </dev/null >"$work/out" 2>"$work/err"
status=$?
[ $status -eq 2 ] || fail "quorle --window without the window exited $status"
grep -qx 'quorle: the window (quorle-window) is not installed beside it' "$work/err" ||
  fail "quorle --window without the window said: $(cat "$work/err")"

DISPLAY=:99 "$work/bin/quorle" </dev/null >"$work/out" 2>"$work/err"
status=$?
[ $status -eq 2 ] || fail "quorle from a desktop without the window exited $status"
grep -q 'not a terminal' "$work/err" || fail "quorle from a desktop without the window said: $(cat "$work/err")"
grep -q 'quorle-window' "$work/err" && fail "the fallback spoke of the window: $(cat "$work/err")"

# A display number no X server listens on (no socket, no lock, no abstract
# socket); ":nonexistent" is no display number at all.
free=
for n in $(seq 900 999); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ] &&
     ! grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null; then
    free=$n
    break
  fi
done
[ -n "$free" ] || fail "no free display number in 900-999"

no_terminal='quorle: standard input and output are not a terminal'
# how it is started | the environment | the one line on standard error
cases=(
  "desktop|DISPLAY=:nonexistent|$no_terminal"
  "desktop|DISPLAY=:$free|$no_terminal"
  "desktop|WAYLAND_DISPLAY=quorle-test-gone|$no_terminal"
  "desktop|DISPLAY=:$free WAYLAND_DISPLAY=quorle-test-gone|$no_terminal"
  "--window|DISPLAY=:nonexistent|quorle: cannot open the display (DISPLAY=:nonexistent)"
  "--window|DISPLAY=:$free WAYLAND_DISPLAY=quorle-test-gone|quorle: cannot open the display (DISPLAY=:$free, WAYLAND_DISPLAY=quorle-test-gone)"
  "--window|DISPLAY=|quorle: cannot open the display (neither DISPLAY nor WAYLAND_DISPLAY is set)"
  "--window|DISPLAY=$(printf '\033]2;x\a'):$free|quorle: cannot open the display (DISPLAY=?]2;x?:$free)"
  "program|DISPLAY=:nonexistent|quorle: cannot open the display (DISPLAY=:nonexistent)"
  "program|DISPLAY=:$free QT_QPA_PLATFORM=xcb|quorle: cannot open the display (DISPLAY=:$free, QT_QPA_PLATFORM=xcb)"
)
for c in "${cases[@]}"; do
  IFS='|' read -r how assignments want <<<"$c"
  case $how in
    desktop) command=("$quorle") ;;
    --window) command=("$quorle" --window) ;;
    program) command=("$window") ;;
  esac
  # shellcheck disable=SC2086  # the assignments are words of env
  timeout 30 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE \
    $assignments "${command[@]}" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [ $status -eq 2 ] || fail "$how with $assignments exited $status: $(cat "$work/err")"
  [ "$(cat "$work/err")" = "$want" ] || fail "$how with $assignments said: $(cat -v "$work/err")"
  [ -s "$work/out" ] && fail "$how with $assignments wrote: $(cat "$work/out")"
done

# Where the display opens (offscreen, whatever DISPLAY says), the window
# starts, from a desktop too, and Qt's words while it started are told
# (an unknown style); SIGTERM then closes it: 0.
for how in desktop program; do
  case $how in
    desktop) command=("$quorle") ;;
    program) command=("$window") ;;
  esac
  (cd "$work" && exec env -u WAYLAND_DISPLAY DISPLAY=:nonexistent QT_QPA_PLATFORM=offscreen \
     QT_STYLE_OVERRIDE=quorle-no-style "${command[@]}" </dev/null >"$work/out" 2>"$work/err") &
  pid=$!
  # Once the window takes SIGTERM as its closing (SigCgt, bit 15 - 1).
  for _ in $(seq 200); do
    caught=$(awk '/^SigCgt/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    [ -n "$caught" ] && (( (16#$caught >> 14) & 1 )) && break
    sleep 0.1
  done
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  [ $status -eq 0 ] || fail "$how offscreen ended with $status: $(cat "$work/err")"
  grep -q "invalid style override 'quorle-no-style'" "$work/err" ||
    fail "$how offscreen left Qt's words unsaid: $(cat "$work/err")"
done
echo ok
