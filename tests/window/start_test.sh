#!/usr/bin/env bash
# How quorle chooses the window, with a copy of the program that has no
# quorle-window beside it: --window says it is not installed (2); started
# with no terminal and a display it falls back to the terminal editor,
# which refuses to start without a terminal (2), as it always did.
#   start_test.sh QUORLE
set -uo pipefail
quorle=$1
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
echo ok
