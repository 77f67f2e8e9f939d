#!/bin/sh
# "charpos -V" of a build whose table has three broken rows (ESI not kept,
# stack pointer wrecked, endless loop) still validates every row, fails those
# three, passes the other 77, writes one block and exits 0.
. "$(dirname "$0")/common.sh"
run_headless -V
[ "$code" -eq 0 ] || fail "exit code $code"
set -- *_Validation_*.txt
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one validation file, found: $*"
file="$1"
[ "$(wc -l <"$file")" -eq 83 ] || fail "a block is 2 header lines, 80 lines and an empty line"
[ "$(grep -c "${tab}Passed${cr}\$" "$file")" -eq 77 ] || fail "not 77 Passed lines in $file"
for row in CharPos_YXTU_IA32_1_b CharPos_WQB_SSE_1_c CharPos_VXN_Hll_5_a; do
  grep -q "^${row}${tab}.${tab}Failed${cr}\$" "$file" || fail "$row is not Failed"
done
[ "$(grep -cE '^ *[0-9]+/80 CharPos_[^ ]+ (Passed|Failed) \([0-9a-z ]+ left\)$' stderr.txt)" -eq 80 ] || fail "not one progress line per row"
echo "ok: $file"
