#!/bin/sh
# A user's own candidates without a display: --candidate adds rows after the
# eighty to -V's block and to --list; --validate and --check run on the rows a
# pattern names; files that cannot be taken end the program with exit code 2
# and the file named.
#   own_candidates_headless.sh CHARPOS OBJECTS_FOLDER
objects="$2"
. "$(dirname "$0")/common.sh"
example_c="$objects/examples/libexample_c.so"
example_asm="$objects/examples/libexample_asm.so"
example_nasm="$objects/examples/libexample_nasm.so"
several="$objects/libseveral.so"  # CharPos_Alpha, CharPos_Beta, CharPos_Zeta
for f in "$example_c" "$example_asm" "$example_nasm" "$several" "$objects/libbroken.so"; do
  [ -f "$f" ] || fail "test object $f is missing"
done

# -V: one block of 80 + 4 lines, the added rows last, in file then name order.
run_headless --candidate "$example_asm" -V --candidate "$several"
[ "$code" -eq 0 ] || fail "exit code $code of -V with added rows"
set -- *_Validation_*.txt
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one validation file, found: $*"
file="$1"
[ "$(grep -c "${tab}Passed${cr}\$" "$file")" -eq 84 ] || fail "not 84 Passed lines in $file"
[ "$(wc -l <"$file")" -eq 87 ] || fail "a block is 2 header lines, 84 lines and an empty line"
added=$(sed -n '83,86p' "$file" | cut -f1 | tr '\n' ' ')
[ "$added" = "CharPos_Example_Asm_1 CharPos_Alpha CharPos_Beta CharPos_Zeta " ] || fail "added rows: $added"
[ "$(grep -cE '^ *[0-9]+/84 CharPos_[^ ]+ Passed \([0-9a-z ]+ left\)$' stderr.txt)" -eq 84 ] ||
  fail "not one progress line per row"
rm -f "$file"

# --list: 80 + 2 lines; the added ones name their file.
run_headless --candidate "$example_c" --list --candidate "$example_asm"
[ "$code" -eq 0 ] || fail "exit code $code of --list"
[ "$(wc -l <stdout.txt)" -eq 82 ] || fail "--list printed $(wc -l <stdout.txt) lines, not 82"
grep -qE "^1${tab}CharPos_QZV_Hll_1_a${tab}[0-9A-F]{8}${tab}[0-9A-F]${tab}CharPos_QZV_Hll_1\$" stdout.txt ||
  fail "first built-in row"
grep -qE "^81${tab}CharPos_Example_C_1${tab}[0-9A-F]{8}${tab}[0-9A-F]${tab}$example_c\$" stdout.txt || fail "row 81"
grep -qE "^82${tab}CharPos_Example_Asm_1${tab}[0-9A-F]{8}${tab}[0-9A-F]${tab}$example_asm\$" stdout.txt ||
  fail "row 82"
# The alignment digit is the address's last digit.
awk -F"$tab" 'substr($3, 8, 1) != $4 { exit 1 }' stdout.txt || fail "an alignment digit is not the address's last"

# --validate and --check: the example rows pass; nothing is written.
for command in --validate --check; do
  run_headless --candidate "$example_c" --candidate "$example_asm" --candidate "$example_nasm" "$command" 'CharPos_Example*'
  [ "$code" -eq 0 ] || fail "exit code $code of $command"
  [ "$(cat stdout.txt)" = "CharPos_Example_C_1${tab}Passed
CharPos_Example_Asm_1${tab}Passed
CharPos_Example_Nasm_1${tab}Passed" ] || fail "$command lines"
  [ "$(grep -cE '^ *[0-9]+/3 CharPos_Example_[A-Za-z]+_1 Passed' stderr.txt)" -eq 3 ] || fail "$command progress"
  [ -z "$(ls -A | grep -v -e stdout.txt -e stderr.txt)" ] || fail "$command wrote files"
done

# Broken candidates fail the strict check, each with its first failing probe.
run_headless --candidate "$objects/libbroken.so" --check 'CharPos_Broken_*'
[ "$code" -eq 1 ] || fail "exit code $code of --check on broken candidates"
lines=$(wc -l <stdout.txt)
[ "$lines" -ge 5 ] || fail "only $lines lines for the broken candidates"
[ "$(grep -cE "^CharPos_Broken_[A-Za-z0-9]+${tab}Failed${tab}.+" stdout.txt)" -eq "$lines" ] ||
  fail "not every broken candidate failed with its probe"
grep -q "^CharPos_Broken_ChangesEsi${tab}Failed${tab}.*ESI not preserved" stdout.txt || fail "ESI change not named"

# A pattern that matches nothing is bad usage.
run_headless --check 'CharPos_Mine*'
[ "$code" -eq 2 ] || fail "exit code $code of a pattern that matches nothing"
grep -q "no candidate matches the pattern 'CharPos_Mine\*'" stderr.txt || fail "no word on the pattern"

# Files that cannot be taken: exit code 2, the file named, nothing run.
for bad in "$objects/missing.so" "$objects/libsixtyfour.so" "$objects/libnocandidates.so"; do
  run_headless --candidate "$bad" -V
  [ "$code" -eq 2 ] || fail "exit code $code for $bad"
  grep -qF "charpos: $bad: " stderr.txt || fail "the message does not name $bad"
  [ ! -s stdout.txt ] || fail "output for $bad"
  [ -z "$(ls -A | grep -v -e stdout.txt -e stderr.txt)" ] || fail "files written for $bad"
done

# With nothing but long options the window would open as without arguments;
# without a display that is the same refusal.
run_headless
plain="$(cat stderr.txt)"
plain_code=$code
run_headless --candidate "$example_c"
[ "$code" -eq "$plain_code" ] || fail "exit code $code with only --candidate, $plain_code without arguments"
[ "$(cat stderr.txt)" = "$plain" ] || fail "only --candidate is not handled as no arguments"
echo "ok"
