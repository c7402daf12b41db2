#!/bin/sh
# Usage: kw2_window.sh PROGRAM
# With a display (a private Xvfb) the program runs in a window and ends
# cleanly; asked for a window without a display it says so once on standard
# error and runs headless. Exits 77 (skipped) when Xvfb is not installed or
# does not start.
program="$1"
# Under the address sanitizer, what the system's desktop libraries keep is not ours.
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/kw2_window.supp"
export LSAN_OPTIONS
command -v Xvfb >/dev/null 2>&1 || { echo "no Xvfb: skipped"; exit 77; }
dir=$(mktemp -d) || exit 1
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "$*" >&2
  exit 1
}

# Xvfb picks a free display and writes its number once it listens; reading
# the pipe waits for that, or ends empty when the server gave up.
mkfifo "$dir/display" || exit 1
Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp 9>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
number=$(head -n 1 "$dir/display")
[ -n "$number" ] || { echo "Xvfb did not start: skipped: $(cat "$dir/xvfb.log")"; exit 77; }
display=":$number"

DISPLAY="$display" "$program" --frames 30 >"$dir/out" 2>"$dir/err"
status=$?
[ "$status" -eq 0 ] || fail "kw2 in a window ended with status $status: $(cat "$dir/err")"
! grep -q "cannot open a window" "$dir/err" || fail "kw2 did not open a window on $display: $(cat "$dir/err")"

env -u DISPLAY -u WAYLAND_DISPLAY "$program" --window --frames 3 >"$dir/out" 2>"$dir/err"
status=$?
[ "$status" -eq 0 ] || fail "kw2 --window without a display ended with status $status"
[ "$(grep -c "cannot open a window" "$dir/err")" -eq 1 ] || fail "expected one message, got: $(cat "$dir/err")"
exit 0
