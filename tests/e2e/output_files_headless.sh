#!/bin/sh
# The files an unattended run writes, without a display: a report file or an
# export that cannot be written is refused before the run starts (exit code
# 1, the full path and the reason, no progress line, nothing written); an
# export over a report file is bad usage (exit code 2); a report file that
# fails only at the end still lets the export be written and says where the
# results went; standard output on a full disk is exit code 1; the version
# is found without /proc.
. "$(dirname "$0")/common.sh"
report_names
here=$(pwd -P)
version=$(echo "$validation" | sed 's/^CharPos_\([0-9.]*\)_Validation_.*/\1/')
[ "$version" != "0.0.0" ] || fail "the version is 0.0.0 even with /proc"

# Runs the program and checks that it refused at once: exit code $1, the
# line $2 on standard error, and no run started.
refused() {
  want=$1 line=$2
  shift 2
  run_headless "$@"
  [ "$code" -eq "$want" ] || fail "$*: exit code $code, not $want"
  grep -qxF -- "$line" stderr.txt || fail "$*: no line \"$line\""
  ! grep -qE '^ *[0-9]+/[0-9]+ CharPos_|^charpos: timing ' stderr.txt || fail "$*: the run started"
  [ ! -e "$validation" ] && [ ! -e "$benchmark" ] || fail "$*: a report file was written"
}

refused 1 "charpos: cannot create /nonexistent/dir/v.json: No such file or directory" -V --json /nonexistent/dir/v.json
refused 1 "charpos: cannot write $here: Is a directory" -V --json .
refused 1 "charpos: cannot write $here: Is a directory" --bench CharPos_QZV_Hll_1_a --json .
refused 1 "charpos: cannot create $here/missing/b-points.csv: No such file or directory" \
  --compare CharPos_QZV_Hll_1_a CharPos_QZV_Hll_1_b --csv missing/b.csv
mkfifo pipe.json
refused 1 "charpos: cannot write $here/pipe.json: It is a named pipe, not a regular file" -B --json pipe.json
rm pipe.json
refused 2 "charpos: --json $validation would replace the report file $here/$validation, which keeps every run's block; export to another file; see \"charpos --help\"." \
  -B --json "$validation"
refused 2 "charpos: --csv ./$benchmark would replace the report file $here/$benchmark, which keeps every run's block; export to another file" \
  --bench CharPos_QZV_Hll_1_a --csv "./$benchmark"

# A link of another user's in place of the report file, to a file of root's:
# not followed, named.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  printf 'not a report\n' >victim.txt
  ln -s victim.txt "$validation"
  chown -h nobody "$validation"
  run_headless -V
  [ "$code" -eq 1 ] || fail "foreign link: exit code $code"
  grep -qxF "charpos: cannot write $here/$validation: It is a symbolic link of another user (uid $(id -u nobody)) to a file that is not theirs; it is not followed" stderr.txt ||
    fail "foreign link: not refused by name"
  [ "$(cat victim.txt)" = "not a report" ] || fail "foreign link: its target was written"
  rm -f "$validation" victim.txt

  # As nobody, in a folder nobody may not write: refused before the run.
  chmod 0755 "$work"
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$exe" -B >stdout.txt 2>stderr.txt || code=$?
  [ "$code" -eq 1 ] || fail "read-only folder: exit code $code"
  grep -qxF "charpos: cannot create $here/$benchmark: Permission denied" stderr.txt ||
    fail "read-only folder: the file is not named with its full path"
  ! grep -qE '^ *[0-9]+/80 ' stderr.txt || fail "read-only folder: the run started"
  printf 'old\r\n' >"$benchmark"
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$exe" -B >stdout.txt 2>stderr.txt || code=$?
  [ "$code" -eq 1 ] || fail "file of another user: exit code $code"
  grep -qxF "charpos: cannot write $here/$benchmark: Permission denied" stderr.txt ||
    fail "file of another user: not \"cannot write\" with the full path"
  rm -f "$benchmark"
else
  echo "skipped the cases of another user: needs root and setpriv"
fi

# The report file fails only at the end (the file-size limit, as a full disk
# would): the export is written all the same, and standard error says where
# the results went.
head -c 19000 /dev/zero | tr '\0' 'x' >"$validation"
printf '\r\n' >>"$validation"
cp "$validation" before.txt
code=0
(ulimit -f 40 && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR "$exe" -V --json v.json \
  >stdout.txt 2>stderr.txt) || code=$?
[ "$code" -eq 1 ] || fail "file-size limit: exit code $code"
cmp -s before.txt "$validation" || fail "file-size limit: the report file changed"
python3 -c 'import json; assert len(json.load(open("v.json"))["lines"]) == 80' || fail "file-size limit: no export"
grep -qxF "charpos: the report file could not be written (see below); this run's results are in $here/v.json." stderr.txt ||
  fail "file-size limit: not said where the results went"
grep -qxF "charpos: Cannot write file \"$here/$validation\". File too large" stderr.txt ||
  fail "file-size limit: the report file's failure is not named"
rm -f "$validation" before.txt v.json

# The same on a disk that is really full: a small file system of its own,
# filled up, the report file's last block full too.
if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
  mkdir full
  code=0
  unshare --mount sh -c '
    mount -t tmpfs -o size=64k none full && cd full &&
    head -c 4094 /dev/zero | tr "\0" x >"$1" && printf "\r\n" >>"$1" && cp "$1" ../before.txt &&
    { dd if=/dev/zero of=filler bs=4k 2>/dev/null || true; } &&
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR "$0" -V --json ../v.json \
      >../stdout.txt 2>../stderr.txt; code=$?
    cmp -s ../before.txt "$1" || echo "the report file changed" >>../stderr.txt
    exit $code' "$exe" "$validation" || code=$?
  [ "$code" -eq 1 ] || fail "full disk: exit code $code"
  ! grep -qx "the report file changed" stderr.txt || fail "full disk: the report file changed"
  grep -qxF "charpos: Cannot write file \"$here/full/$validation\". No space left on device" stderr.txt ||
    fail "full disk: the report file's failure is not named"
  grep -qxF "charpos: the report file could not be written (see below); this run's results are in $here/full/../v.json." stderr.txt ||
    fail "full disk: not said where the results went"
  python3 -c 'import json; assert len(json.load(open("v.json"))["lines"]) == 80' || fail "full disk: no export"
  rm -rf full before.txt v.json
else
  echo "skipped the full disk: needs root and unshare"
fi

# Standard output on a full disk.
code=0
"$exe" --list >/dev/full 2>stderr.txt || code=$?
[ "$code" -eq 1 ] || fail "--list on /dev/full: exit code $code"
grep -qxF "charpos: cannot write to standard output: No space left on device" stderr.txt ||
  fail "--list on /dev/full: no message"

# Without /proc the version and the program's name are still known.
if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
  code=0
  unshare --mount sh -c 'mount -t tmpfs none /proc && exec env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR "$0" -V' \
    "$exe" >stdout.txt 2>stderr.txt || code=$?
  [ "$code" -eq 0 ] || fail "without /proc: exit code $code"
  [ -f "$validation" ] || fail "without /proc: no $validation (the version is not in its name?)"
  head -n 1 "$validation" | grep -qF "Running \"$(basename "$exe")\" validation version $version " ||
    fail "without /proc: header line 1 is $(head -n 1 "$validation")"
else
  echo "skipped the run without /proc: needs root and unshare"
fi
echo "ok"
