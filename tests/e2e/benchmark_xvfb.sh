#!/bin/sh
# "charpos -C -B" on a virtual display: the old report files go, Benchmark All
# runs, appends one block of 80 lines to a new benchmark file and the program
# ends with 0; the results file stays.
. "$(dirname "$0")/common.sh"
command -v xvfb-run >/dev/null || fail "xvfb-run is not installed"
report_names
for f in "$validation" "$benchmark" "$results"; do printf 'old\r\n' >"$f"; done
code=0
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM xvfb-run -a "$exe" -C -B >stdout.txt 2>stderr.txt || code=$?
[ "$code" -eq 0 ] || fail "exit code $code"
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
