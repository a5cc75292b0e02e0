#!/usr/bin/env bash
# quorle --window on a real X server (Xvfb): typed into with xdotool, its
# copy menu's text read back with xclip, and ended by SIGTERM as a session's
# end does. Skipped (77) when Xvfb, xdotool or xclip is missing.
#   x_session_test.sh QUORLE
set -euo pipefail
quorle=$1
for tool in Xvfb xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=
quorle_pid=
cleanup() {
  [ -n "$quorle_pid" ] && kill "$quorle_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A display of its own, whichever number is free.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 3>"$work/display" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(head -n1 "$work/display")
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

cd "$work"
# Started with no terminal on its standard input and a display at hand, as
# from a desktop: the window, not the terminal.
"$quorle" </dev/null >"$work/out" 2>"$work/err" &
quorle_pid=$!
window=$(xdotool search --sync --limit 1 --name '^quorle$') || fail "no window titled quorle"
read -r x y < <(xdotool getwindowgeometry --shell "$window" | sed -n 's/^[XY]=//p' | paste -sd' ')
[ "$x" = 0 ] && [ "$y" = 0 ] || fail "the window stands at $x,$y, not the top-left corner"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ $((WIDTH % 80)) = 0 ] && [ $((HEIGHT % 24)) = 0 ] && [ "$WIDTH" -gt 0 ] ||
  fail "the window is $WIDTH x $HEIGHT, not 80 x 24 cells"
xdotool windowfocus --sync "$window"

# The title screen's two seconds, then the name and the count screen.
sleep 3
xdotool type --delay 20 quiz
xdotool key Return
for _ in $(seq 50); do [ -e quiz.Q ] && break; sleep 0.1; done
[ -e quiz.Q ] || fail "the name typed made no set"
sleep 0.5
xdotool key F10 y t
text=
for _ in $(seq 50); do
  text=$(xclip -selection clipboard -o 2>/dev/null | od -An -c | tr -s ' \n' ' ') && [ -n "$text" ] && break
  sleep 0.1
done
want=$(printf 'ミルテカ 問題エデッタ for windows ver1.0\r\n現在問題は0問目まで作られています｡\r\n何問目をエデットしますか?\r\n' |
       od -An -c | tr -s ' \n' ' ')
[ "$text" = "$want" ] || fail "the clipboard holds:$text
wanted:$want"

# A question begun: its text typed, then SIGTERM closes the window; the run
# ends its own way, and the text no save wrote is rescued.
xdotool type --delay 20 1
xdotool key Return
sleep 0.5
xdotool type Y
sleep 0.5
xdotool type --delay 20 riddle
xdotool key Return
sleep 0.5
kill -TERM "$quorle_pid"
status=0
wait "$quorle_pid" || status=$?
quorle_pid=
[ "$status" = 0 ] || fail "quorle ended with $status: $(cat "$work/err")"
for ext in Q S1 S2 S3 S4 S5 A NO; do [ -e "quiz.$ext" ] || fail "quiz.$ext is missing"; done
rescued=(quiz.rescue-*.csv)
[ -f "${rescued[0]}" ] || fail "no rescue file: $(ls)"
grep -q '^1,"riddle",' "${rescued[0]}" || fail "the rescue file holds: $(cat "${rescued[0]}")"
grep -qF "${rescued[0]}" "$work/err" || fail "the standard error names no rescue file: $(cat "$work/err")"

# A set whose question file begins with 64 GiB of 00 bytes (a sparse file),
# which the load reads by its rule for a minute or more: SIGTERM closes the
# window during the read, and the run ends at once, the files as they were.
printf 'q\r\n\x1a' >long.Q
truncate -s 0 long.Q && truncate -s 64G long.Q && printf 'q\r\n\x1a' >>long.Q
for ext in S1 S2 S3 S4 S5 A; do printf 'x\r\n\x1a' >"long.$ext"; done
printf ' 1\r\n\x1a' >long.NO
"$quorle" --window </dev/null >"$work/out" 2>"$work/err" &
quorle_pid=$!
window=$(xdotool search --sync --limit 1 --name '^quorle$') || fail "no window for the long read"
xdotool windowfocus --sync "$window"
sleep 3
xdotool type --delay 20 long
xdotool key Return
sleep 0.5
kill -TERM "$quorle_pid"
for _ in $(seq 200); do kill -0 "$quorle_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$quorle_pid" 2>/dev/null && fail "SIGTERM did not end the window during the long read"
status=0
wait "$quorle_pid" || status=$?
quorle_pid=
[ "$status" = 0 ] || fail "the long read ended with $status: $(cat "$work/err")"
[ "$(stat -c %s long.Q)" = $(( (64 << 30) + 4 )) ] || fail "long.Q changed: $(stat -c %s long.Q)"
echo "ok"
