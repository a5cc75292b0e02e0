#!/usr/bin/env bash
# The README's screenshot of the desktop window, taken under Xvfb: quorle
# --window in a fresh folder, a new set "quiz", its first question typed.
#   bash scripts/screenshot.sh [BUILD_DIR] [OUT.png]
# BUILD_DIR is a build with -DQUORLE_WINDOW=ON and the tests (default
# build/, as `bash scripts/dev.sh test` makes it); OUT defaults to
# docs/window.png. Needs Xvfb and xdotool (dev.sh test installs them).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
out=$(realpath -m "${2:-$here/docs/window.png}")
quorle=$build/app/quorle
grab=$build/tests/window/quorle_x_grab
for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }; done
[ -x "$quorle" ] && [ -x "$grab" ] || { echo "build $quorle and $grab first" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid= quorle_pid=
cleanup() {
  [ -n "$quorle_pid" ] && kill "$quorle_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

cd "$work"
LC_ALL=C.UTF-8 "$quorle" --window </dev/null >/dev/null 2>&1 &
quorle_pid=$!
window=$(xdotool search --sync --limit 1 --name '^quorle$')
xdotool windowfocus --sync "$window"
sleep 3  # the title screen
xdotool type --delay 30 quiz
xdotool key Return
sleep 0.5
xdotool type --delay 30 1
xdotool key Return
sleep 0.5
xdotool type Y
sleep 0.5
xdotool type --delay 60 'お風呂に入ると?'
xdotool key Return
xdotool type --delay 60 '風呂'
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
"$grab" "$out" "$X" "$Y" "$WIDTH" "$HEIGHT"
echo "wrote $out (${WIDTH} x ${HEIGHT})"
