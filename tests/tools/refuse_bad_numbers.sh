#!/bin/sh
# Every measuring tool refuses a bad number before it measures anything:
# exit code 2, the option and the value named on standard error, nothing on
# standard output.
#   refuse_bad_numbers.sh BIN_FOLDER
set -u
bin=$(cd "$1" && pwd) || exit 1
fail=0
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
check() {  # check MESSAGE PROGRAM ARGUMENTS...
  message=$1
  shift
  program=$1
  shift
  out=$("$bin/$program" "$@" 2>"$errors" </dev/null)
  code=$?
  err=$(cat "$errors")
  if [ "$code" -ne 2 ] || [ -n "$out" ] || ! printf '%s\n' "$err" | grep -qF -- "$message"; then
    echo "FAIL: $program $* gave exit code $code, standard output '$out', standard error:"
    printf '%s\n' "$err"
    fail=1
  fi
}
check "--runs needs a whole number of at least 2, not '1'" benchmark-bench --runs 1
check "--cpu needs a whole number from 0 to" benchmark-bench --cpu -1
check "--slice needs a slice K/N with 0 <= K < N, not '4/4'" stable-bench --slice 4/4
check "--helpers needs a comma-separated list of whole numbers from 0 to" stable-bench --helpers 1,,2
check "--rounds needs a value" stable-bench --compare A B --rounds
check "--passes needs a whole number of at least 3, not '2'" tried-figures --passes 2
check "--short-calls needs a whole number of at least 1, not '10k'" tried-figures --short-calls 10k
check "--runs needs a whole number of at least 2, not ''" peer-bench --runs ""
check "--seconds needs a number from 0.1 to 3600, not '1e3'" peer-bench --seconds 1e3
check "--free needs a whole number from 0 to" load --free -1
check "--megabytes needs a whole number from 1 to 2047, not '4096'" load --megabytes 4096
check "--rounds needs a whole number of at least 2, not '1'" runner-floor x.so --rounds 1
check "--repeat needs a whole number of at least 1, not '0'" standings-bench --repeat 0
check "--rounds needs a whole number of at least 1, not '2x'" validation-bench --rounds 2x
# A misspelt option is refused, not taken for a file name or let pass.
check "unknown option --round" validation-bench --round 3
check "unknown option extra" strict-check-bench extra
check "unknown option --round (did you mean --rounds?)" validation-bench --round 3
check "unknown option --sconds (did you mean --seconds?)" peer-bench --sconds=3
check "--free is given more than once" load --free 1 --free 2
# Every tool answers --help and -h on standard output with its usage and a
# sentence or more on what it does, and exits 0, measuring and writing
# nothing: its working folder stays empty, and with no display it does not
# try to open one.
here=$(mktemp -d)
trap 'rm -f "$errors"; rm -rf "$here"' EXIT
help_check() {  # help_check NAME USAGE_PATTERN COMMAND...  (run with --help, then -h)
  name=$1
  usage=$2
  shift 2
  for option in --help -h; do
    out=$(cd "$here" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$option" 2>"$errors" </dev/null)
    code=$?
    left=$(ls -A "$here")
    if [ "$code" -ne 0 ] || [ -s "$errors" ] || [ -n "$left" ] ||
       ! printf '%s\n' "$out" | grep -Eq -- "$usage" || ! printf '%s\n' "$out" | grep -q '^[A-Z]'; then
      echo "FAIL: $name $option gave exit code $code, left '$left', standard output '$out', standard error:"
      cat "$errors"
      fail=1
    fi
    rm -rf "$here"/* "$here"/.[!.]* 2>/dev/null
  done
}
for program in benchmark-bench stable-bench tried-figures validation-bench strict-check-bench runner-floor \
               standings-bench screen-grab load peer-bench charpos-cpuinfo drift-refs; do
  help_check "$program" "^usage: $program( |\$)" "$bin/$program"
done
# So do the two scripts beside them, with the usage in their opening comment.
tools=$(cd "$(dirname "$0")/../../tools" && pwd) || exit 1
for script in window-vs-headless.sh figure-goals.sh count-goals.sh; do
  help_check "$script" "tools/$script \[" sh "$tools/$script"
done
# And the experiment's analysis, when there is a Python to run it.
if command -v python3 >/dev/null 2>&1; then
  help_check spreads.py "^usage: spreads.py " python3 "$tools/experiments/drift-refs/spreads.py"
  help_check methods.py "^usage: methods.py " python3 "$tools/experiments/figure-methods/methods.py"
  help_check figure-calibration.py "^usage: figure-calibration.py " python3 "$tools/figure-calibration.py"
fi
# The defaults and ranges --help states come from each tool's option table.
help_says() {  # help_says TEXT PROGRAM
  if ! "$bin/$2" --help 2>/dev/null | grep -qF -- "$1"; then
    echo "FAIL: $2 --help does not say '$1'"
    fail=1
  fi
}
help_says "--runs N              runs, default 20 (at least 2)" peer-bench
help_says "--megabytes M         buffer per thread, default 64 (at most 2047)" load
help_says "over N runs (default 20)" benchmark-bench
help_says "--rounds N            rounds of --compare (default 10)" stable-bench
[ "$fail" -eq 0 ] && echo "ok"
exit "$fail"
