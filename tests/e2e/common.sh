# Shared by the end-to-end scripts: a fresh working folder and a way to run
# the program as if no display were there.
set -eu
exe="$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/charpos-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
cr=$(printf '\r')
tab=$(printf '\t')

fail() {
  echo "FAIL: $*" >&2
  for f in stdout.txt stderr.txt; do
    [ -f "$f" ] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }
  done
  exit 1
}

# Runs the program without a display, and without the runtime folder that a
# desktop session would name (the toolkit remarks on that); sets $code.
run_headless() {
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR "$exe" "$@" >stdout.txt 2>stderr.txt ||
    code=$?
}

# Fails unless every line on standard error is a progress line of Validate All.
only_progress_lines() {
  other=$(grep -vE '^ *[0-9]+/80 CharPos_[^ ]+ (Passed|Failed) \([0-9a-z ]+ left\)$' stderr.txt || true)
  [ -z "$other" ] || fail "standard error holds more than progress lines: $other"
}

# The names of the validation and benchmark report files, which depend on the
# processor: "-C" in a folder without them says that neither exists. Sets
# $validation, $benchmark and $results.
report_names() {
  run_headless /c
  [ "$code" -eq 0 ] || fail "exit code $code of -C on an empty folder"
  nothing='^charpos: no report file to delete: neither \(.*_Validation_.*\) nor \(.*_Benchmark_.*\) exists\.$'
  validation=$(sed -n "s/$nothing/\\1/p" stderr.txt)
  benchmark=$(sed -n "s/$nothing/\\2/p" stderr.txt)
  [ -n "$validation" ] && [ -n "$benchmark" ] ||
    fail "-C on an empty folder did not say that there was nothing to delete"
  results=$(echo "$validation" | sed 's/_Validation_/_Results_/')
}
