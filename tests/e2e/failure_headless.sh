#!/bin/sh
# A failure of an unattended run without a display goes to standard error and
# ends the program with exit code 1: here "charpos -V" cannot read its
# validation report file because a folder stands where the file should be.
. "$(dirname "$0")/common.sh"
report_names
mkdir "$validation"
printf 'kept\r\n' >"$validation/inside.txt"
run_headless -V
[ "$code" -eq 1 ] || fail "exit code $code, not 1"
[ "$(grep -cE '^ *[0-9]+/80 CharPos_[^ ]+ Passed \([0-9a-z ]+ left\)$' stderr.txt)" -eq 80 ] || fail "not one progress line per candidate"
grep -F "charpos: " stderr.txt | grep -qF "\"$validation\"" || fail "no message naming $validation"
[ "$(tail -n 1 stderr.txt | cut -c1-9)" = "charpos: " ] || fail "the message is not the last word"
[ -d "$validation" ] && [ "$(cat "$validation/inside.txt")" = "kept$cr" ] || fail "the folder was touched"
[ ! -s stdout.txt ] || fail "output on standard output"
echo "ok: $(tail -n 1 stderr.txt)"
