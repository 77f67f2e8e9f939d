#!/bin/sh
# "charpos -C -B" on a virtual display: the old report files go, Benchmark All
# runs, appends one block of 80 lines to a new benchmark file and the program
# ends with 0; the results file stays.
. "$(dirname "$0")/common.sh"
command -v Xvfb >/dev/null || fail "Xvfb is not installed"
report_names
for f in "$validation" "$benchmark" "$results"; do printf 'old\r\n' >"$f"; done
# The server picks a free display number itself and says which: "xvfb-run -a"
# looks for a free one first and starts the server after, so two runs of this
# test on one machine at the same time could both take the same number.
xdir="$work-x"
mkdir "$xdir"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$xdir/display" 2>"$xdir/log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work" "$xdir"' EXIT
tries=0
while [ ! -s "$xdir/display" ] && [ "$tries" -lt 300 ] && kill -0 "$xvfb" 2>/dev/null; do
  sleep 0.1
  tries=$((tries + 1))
done
[ -s "$xdir/display" ] || fail "Xvfb did not start: $(cat "$xdir/log")"
code=0
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XAUTHORITY DISPLAY=":$(cat "$xdir/display")" "$exe" -C -B \
  >stdout.txt 2>stderr.txt || code=$?
if [ "$code" -ne 0 ]; then
  kill -0 "$xvfb" 2>/dev/null && alive="still running" || alive="gone"
  fail "exit code $code on display :$(cat "$xdir/display") (Xvfb $alive; its log: $(cat "$xdir/log"))"
fi
# Progress lines stand in for the window only when there is none.
grep -qE '^ *[0-9]+/80 CharPos_' stderr.txt && fail "ran without its window although the virtual display was there"
[ ! -e "$validation" ] || fail "$validation still there"
[ -f "$results" ] || fail "$results was deleted"
[ -f "$benchmark" ] || fail "no benchmark file"
grep -q '^old' "$benchmark" && fail "the old benchmark file was appended to"
[ "$(wc -l <"$benchmark")" -eq 83 ] || fail "a block is 2 header lines, 80 lines and an empty line"
head -n 1 "$benchmark" | grep -q '^\[.*\] Running ".*" benchmark version ' || fail "header line 1"
[ "$(grep -cE "^CharPos_[^${tab}]+${tab}([0-9A-F]|Exception)${tab}[0-9]+${cr}\$" "$benchmark")" -eq 80 ] ||
  fail "not 80 benchmark lines"
echo "ok: $benchmark"
