#!/bin/sh
# Every measuring tool refuses a bad number before it measures anything:
# exit code 2, the option and the value named on standard error, nothing on
# standard output.
#   refuse_bad_numbers.sh BIN_FOLDER
set -u
bin=$1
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
# The tools of the steadier figure's measurements answer --help on standard
# output with their usage and exit 0, measuring nothing.
for program in load peer-bench; do
  out=$("$bin/$program" --help 2>"$errors" </dev/null)
  code=$?
  if [ "$code" -ne 0 ] || [ -s "$errors" ] || ! printf '%s\n' "$out" | grep -q "^usage: $program "; then
    echo "FAIL: $program --help gave exit code $code, standard output '$out'"
    fail=1
  fi
done
[ "$fail" -eq 0 ] && echo "ok"
exit "$fail"
