#!/bin/sh
# "charpos -X" without a display: a clear message and exit code 2.
. "$(dirname "$0")/common.sh"
run_headless -X
[ "$code" -eq 2 ] || fail "exit code $code"
grep -q 'needs a display' stderr.txt || fail "no message about the display"
grep -q -- '-V' stderr.txt || fail "the message does not say how to run unattended"
[ -z "$(ls -A | grep -v -e stdout.txt -e stderr.txt)" ] || fail "files were written"
echo "ok"
