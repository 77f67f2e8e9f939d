#!/bin/sh
# "charpos /c" without a display deletes the validation and benchmark files,
# names each deleted file, keeps the results file, says that the window needs
# a display and exits 0; a report file that cannot be deleted is named and
# makes the exit code 1. Anything but a file (or a link) of those names stays,
# and is named.
. "$(dirname "$0")/common.sh"
report_names
grep -q 'deleted' stderr.txt && fail "a deletion was reported on an empty folder"

for f in "$validation" "$benchmark" "$results"; do printf 'old\r\n' >"$f"; done
run_headless /c
[ "$code" -eq 0 ] || fail "exit code $code"
[ ! -e "$validation" ] || fail "$validation still there"
[ ! -e "$benchmark" ] || fail "$benchmark still there"
[ -f "$results" ] || fail "$results was deleted"
grep -qxF "charpos: deleted $validation." stderr.txt || fail "the deleted validation file was not named"
grep -qxF "charpos: deleted $benchmark." stderr.txt || fail "the deleted benchmark file was not named"
grep -q "$results" stderr.txt && fail "the results file was mentioned"
grep -q 'needs a display' stderr.txt || fail "no message about the display"

# Only the benchmark file there: only it is named.
printf 'old\r\n' >"$benchmark"
run_headless -C
[ "$code" -eq 0 ] || fail "exit code $code with one file"
[ "$(grep -c '^charpos: deleted ' stderr.txt)" -eq 1 ] || fail "not exactly one deletion reported"
grep -qxF "charpos: deleted $benchmark." stderr.txt || fail "the deleted benchmark file was not named"

# A file in a folder where an unprivileged user may not delete is not
# reported as deleted.
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
# The unprivileged run must be able to read the executable as well as start
# it: the file names carry the version read from it, and a clone in a private
# folder would give that run other names than this one's.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && as_nobody "$exe" --help >/dev/null 2>&1 &&
  as_nobody test -r "$exe"; then
  mkdir locked
  printf 'old\r\n' >"locked/$validation"
  chmod 755 locked
  chmod 711 "$work"
  code=0
  (cd locked && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$exe" -C >../stdout.txt 2>../stderr.txt) || code=$?
  [ "$code" -eq 1 ] || fail "exit code $code when the file could not be deleted"
  [ -f "locked/$validation" ] || fail "the file went after all"
  grep -q "^charpos: deleted " stderr.txt && fail "an undeleted file was reported as deleted"
  grep -qxF "charpos: could not delete $validation; it is still there." stderr.txt ||
    fail "the file that could not be deleted was not named"
fi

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
