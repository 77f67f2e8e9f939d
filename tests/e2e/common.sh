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

# Runs the program without a display; sets $code.
run_headless() {
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" "$@" >stdout.txt 2>stderr.txt || code=$?
}
