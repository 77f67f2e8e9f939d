#!/bin/sh
# "charpos -V --json FILE --csv FILE" without a display: the validation block
# is written as always, the JSON export holds its 80 report lines, a
# candidate each and the environment, the CSV export its three files. A CSV
# export into a folder that is not there is named on standard error before
# the run, which then does not start (exit code 1).
. "$(dirname "$0")/common.sh"
here=$(pwd -P)
run_headless -V --json validate.json --csv missing/validate.csv
[ "$code" -eq 1 ] || fail "exit code $code with a missing folder"
grep -qxF "charpos: cannot create $here/missing/validate.csv: No such file or directory" stderr.txt ||
  fail "the CSV file that could not be written is not named"
[ "$(ls -A | grep -v -e stdout.txt -e stderr.txt)" = "" ] || fail "something was written: $(ls -A)"
run_headless -V --json validate.json --csv validate.csv
[ "$code" -eq 0 ] || fail "exit code $code"
set -- *_Validation_*.txt
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one validation file, found: $*"
file="$1"
[ "$(wc -l <"$file")" -eq 83 ] || fail "a block is 2 header lines, 80 lines and an empty line"
for f in validate.csv validate-points.csv validate-environment.csv; do [ -s "$f" ] || fail "no $f"; done
other=$(grep -vE '^ *[0-9]+/80 CharPos_[^ ]+ (Passed|Failed) \([0-9a-z ]+ left\)$' stderr.txt || true)
[ -z "$other" ] || fail "standard error holds more: $other"
sed -n '3,82p' "$file" | tr -d '\r' >block.txt
python3 - <<'PY' >json.txt 2>&1 || fail "JSON: $(cat json.txt)"
import json
d = json.load(open("validate.json"))
assert d["command"] == "validate"
assert d["lines"] == open("block.txt").read().splitlines(), "lines differ from the block's report lines"
assert len(d["candidates"]) == 80 and all(c["runs"] == [] and len(c["alignment"]) == 1 for c in d["candidates"])
assert [c["name"] for c in d["candidates"]] == [l.split("\t")[0] for l in d["lines"]]
e = d["environment"]
for key in ("cpu", "measured_clock_mhz", "processors_allowed", "processor_used", "nice_asked", "nice_obtained",
            "steal_seconds", "kernel", "distribution"):
    assert key in e, "no environment." + key
assert e["processor_used"] is None and e["measured_clock_mhz"] > 0
PY
! ls missing >/dev/null 2>&1 || fail "a folder was made for the CSV file"
echo "ok: $file"
