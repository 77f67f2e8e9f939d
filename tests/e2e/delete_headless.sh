#!/bin/sh
# "charpos /c" without a display deletes the validation and benchmark files,
# keeps the results file, says that the window needs a display and exits 0.
# Anything but a file (or a link) of those names stays, and is named.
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
# Only files go: a folder carrying a report file's name, and a link's target,
# stay, and the folder is named on standard error.
mkdir "$validation"
printf 'kept\r\n' >target.txt
ln -s target.txt "$benchmark"
run_headless /c
[ "$code" -eq 0 ] || fail "exit code $code with a folder of that name"
[ -d "$validation" ] || fail "the folder $validation was removed"
[ ! -e "$benchmark" ] && [ ! -L "$benchmark" ] || fail "the link $benchmark is still there"
[ "$(cat target.txt)" = "kept$cr" ] || fail "the link's target was changed"
grep -qF "did not delete \"$validation\": it is a folder, not a file." stderr.txt || fail "the folder was not named"
echo "ok"
