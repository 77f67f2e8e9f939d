#!/bin/sh
# Under a user's locale with a decimal comma, "charpos -V" writes the measured
# clock in the report header with that comma, and the date in the locale's
# short form. The locale is built into the work folder (a bare machine has
# only C); where it cannot be built the test is skipped (exit code 77).
. "$(dirname "$0")/common.sh"
mkdir locales
localedef -i de_DE -f UTF-8 "$work/locales/de_DE.UTF-8" >localedef.txt 2>&1 || {
  echo "skipped: localedef cannot build de_DE.UTF-8 here"
  exit 77
}
LOCPATH="$work/locales" LC_ALL=de_DE.UTF-8 run_headless -V
[ "$code" -eq 0 ] || fail "exit code $code"
set -- *_Validation_*.txt
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one validation file, found: $*"
head -n 1 "$1" | grep -qE '^\[[0-9]{2}\.[0-9]{2}\.[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\] Running ' ||
  fail "header line 1 has no date and time in the locale's form: $(head -n 1 "$1")"
sed -n 2p "$1" | grep -qE ', [0-9]+,[0-9] MHz' || fail "header line 2 has no MHz with a decimal comma: $(sed -n 2p "$1")"
echo "ok: $(sed -n 2p "$1" | grep -oE '[0-9]+,[0-9] MHz')"
