#!/bin/sh
# DISPLAY names an X display that no server serves: -V runs as without a
# display, the other cases say which display could not be opened, and the
# toolkit never ends the program itself.
. "$(dirname "$0")/common.sh"
n=97
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
stale=":$n"

run_stale() {
  code=0
  env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR DISPLAY="$stale" "$exe" "$@" >stdout.txt 2>stderr.txt ||
    code=$?
}
opened="^charpos: the window needs a display, and the display \"$stale\" named in DISPLAY could not be opened\.\$"

run_stale -V
[ "$code" -eq 0 ] || fail "-V: exit code $code"
set -- *_Validation_*.txt
[ $# -eq 1 ] && [ -f "$1" ] || fail "-V: expected one validation file, found: $*"
[ "$(grep -c "${tab}Passed${cr}\$" "$1")" -eq 80 ] || fail "-V: not 80 Passed lines in $1"
[ "$(grep -cE '^ *[0-9]+/80 CharPos_[^ ]+ Passed \([0-9a-z ]+ left\)$' stderr.txt)" -eq 80 ] || fail "-V: not one progress line per candidate"
only_progress_lines
rm -f -- "$1"

run_stale -X
[ "$code" -eq 2 ] || fail "-X: exit code $code"
grep -q "$opened" stderr.txt || fail "-X: the message does not name the display that could not be opened"
grep -q -- '-V' stderr.txt || fail "-X: the message does not say how to run unattended"
grep -q 'Qt\|plugin' stderr.txt && fail "-X: a toolkit message reached standard error"

run_stale /c
[ "$code" -eq 0 ] || fail "/c: exit code $code"
grep -q '^charpos: no report file to delete: ' stderr.txt || fail "/c: does not say that nothing was deleted"
grep -q "$opened" stderr.txt || fail "/c: the message does not name the display that could not be opened"
[ -z "$(ls -A | grep -v -e stdout.txt -e stderr.txt)" ] || fail "files were written"
# The X platform asked for and a Wayland display named beside the stale X one:
# only the X display counts, so the run is one without a display, and the
# message names the X display alone.
code=0
env -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=xcb DISPLAY="$stale" WAYLAND_DISPLAY=wayland-0 "$exe" -X >stdout.txt 2>stderr.txt ||
  code=$?
[ "$code" -eq 2 ] || fail "xcb beside Wayland: exit code $code"
grep -q "$opened" stderr.txt || fail "xcb beside Wayland: the message does not name the X display alone"
grep -q 'Wayland' stderr.txt && fail "xcb beside Wayland: the Wayland display was looked at"
echo "ok: $stale"
