#!/bin/sh
# "charpos -V" without a display validates all eighty candidates, writes one
# validation block of 80 "Passed" lines and exits 0; standard error holds
# nothing but the progress lines.
. "$(dirname "$0")/common.sh"
run_headless -V
[ "$code" -eq 0 ] || fail "exit code $code"
set -- *_Validation_*.txt
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one validation file, found: $*"
file="$1"
[ "$(grep -c "${tab}Passed${cr}\$" "$file")" -eq 80 ] || fail "not 80 Passed lines in $file"
[ "$(grep -c "${tab}Failed${cr}\$" "$file")" -eq 0 ] || fail "Failed lines in $file"
[ "$(wc -l <"$file")" -eq 83 ] || fail "a block is 2 header lines, 80 lines and an empty line"
head -n 1 "$file" | grep -q '^\[.*\] Running ".*" validation version ' || fail "header line 1"
sed -n 2p "$file" | grep -q '^OS: "' || fail "header line 2"
[ "$(tail -n 1 "$file")" = "$cr" ] || fail "the block does not end with an empty line"
! ls *_Benchmark_*.txt >/dev/null 2>&1 || fail "a benchmark file was written"
[ "$(grep -cE '^ *[0-9]+/80 CharPos_[^ ]+ Passed \([0-9a-z ]+ left\)$' stderr.txt)" -eq 80 ] || fail "not one progress line per candidate"
only_progress_lines
echo "ok: $file"
