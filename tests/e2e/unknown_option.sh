#!/bin/sh
# A misspelt long option ends the program at once, before any file is loaded,
# any run starts or the display is looked at: exit code 2, one line naming it
# and the nearest option. "--" alone is no option and is ignored as before.
. "$(dirname "$0")/common.sh"

# expect_refusal "message" ARGUMENT...
expect_refusal() {
  message=$1
  shift
  run_headless "$@"
  [ "$code" -eq 2 ] || fail "exit code $code for $*"
  [ ! -s stdout.txt ] || fail "standard output not empty for $*"
  [ "$(cat stderr.txt)" = "charpos: $message; see \"charpos --help\"." ] ||
    fail "for $* standard error says: $(cat stderr.txt)"
  [ -z "$(ls -A | grep -v -e stdout.txt -e stderr.txt)" ] || fail "files were written for $*"
}

expect_refusal 'unknown option --chek (did you mean --check?)' --chek 'CharPos_Mine*' --candidate ./libmine.so
expect_refusal 'unknown option --bnech (did you mean --bench?)' --list --bnech 'CharPos_QZV*'
expect_refusal 'unknown option --x' --x=1
expect_refusal 'unknown option --frobnicate' -V --frobnicate
expect_refusal 'unknown option --jsno (did you mean --json?)' -C -V --jsno=v.json

# "--" alone is an argument that is no switch: without a display the window
# cannot open, as for any such argument.
run_headless --
[ "$code" -eq 2 ] || fail "exit code $code for --"
grep -q 'needs a display' stderr.txt || fail "-- alone was not left to the window: $(cat stderr.txt)"

run_headless --version
[ "$code" -eq 0 ] || fail "exit code $code for --version"
grep -qx 'charpos [0-9]*\.[0-9]*\.[0-9]*' stdout.txt || fail "--version printed: $(cat stdout.txt)"
echo "ok"
