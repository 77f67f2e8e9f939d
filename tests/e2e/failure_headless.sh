#!/bin/sh
# A failure of an unattended run without a display goes to standard error and
# ends the program with exit code 1. A folder where the validation report
# file should be is seen before the run: refused at once, nothing run. A
# failure that only the end can show (here the file-size limit, as a full disk
# would) comes after the 80 progress lines, as the last word.
. "$(dirname "$0")/common.sh"
report_names
here=$(pwd -P)
mkdir "$validation"
printf 'kept\r\n' >"$validation/inside.txt"
run_headless -V
[ "$code" -eq 1 ] || fail "exit code $code, not 1"
grep -qxF "charpos: cannot write $here/$validation: Is a directory" stderr.txt || fail "no message naming $validation"
! grep -qE '^ *[0-9]+/80 ' stderr.txt || fail "the run started"
[ -d "$validation" ] && [ "$(cat "$validation/inside.txt")" = "kept$cr" ] || fail "the folder was touched"
[ ! -s stdout.txt ] || fail "output on standard output"
rm -r "$validation"

head -c 30000 /dev/zero | tr '\0' 'x' >"$validation"
cp "$validation" before.txt
code=0
(ulimit -f 60 && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR "$exe" -V \
  >stdout.txt 2>stderr.txt) || code=$?
[ "$code" -eq 1 ] || fail "exit code $code, not 1"
[ "$(grep -cE '^ *[0-9]+/80 CharPos_[^ ]+ Passed \([0-9a-z ]+ left\)$' stderr.txt)" -eq 80 ] || fail "not one progress line per candidate"
[ "$(tail -n 1 stderr.txt)" = "charpos: Cannot write file \"$here/$validation\". File too large" ] ||
  fail "the message naming $validation is not the last word"
cmp -s before.txt "$validation" || fail "the report file changed"
[ ! -s stdout.txt ] || fail "output on standard output"
echo "ok: $(tail -n 1 stderr.txt)"
