#!/bin/sh
# "charpos /c" without a display deletes the validation and benchmark files,
# keeps the results file, says that the window needs a display and exits 0.
. "$(dirname "$0")/common.sh"
# The names depend on the processor; the program tells them.
run_headless /c
[ "$code" -eq 0 ] || fail "exit code $code on an empty folder"
names=$(sed -n 's/^charpos: deleted \(.*\) and \(.*\) where they existed\.$/\1 \2/p' stderr.txt)
[ -n "$names" ] || fail "the file names were not reported"
validation=${names% *}
benchmark=${names#* }
results=$(echo "$validation" | sed 's/_Validation_/_Results_/')
for f in "$validation" "$benchmark" "$results"; do printf 'old\r\n' >"$f"; done
run_headless /c
[ "$code" -eq 0 ] || fail "exit code $code"
[ ! -e "$validation" ] || fail "$validation still there"
[ ! -e "$benchmark" ] || fail "$benchmark still there"
[ -f "$results" ] || fail "$results was deleted"
grep -q 'needs a display' stderr.txt || fail "no message about the display"
echo "ok"
