#!/bin/sh
# The timing commands on rows that break the calling contract (a build whose
# table has broken rows): each failure is named on standard error, the rows
# keep their lines with the figures empty, the export is still written, and
# the exit code is 1. The validation before the timing refuses them; with
# --no-validate the timing run itself fails them.
. "$(dirname "$0")/common.sh"
run_headless --bench CharPos_YXTU_IA32_1_b CharPos_WQB_SSE_1_c --runs 2 --budget 0.5
[ "$code" -eq 1 ] || fail "--bench: exit code $code"
# (named by the first test whose probes show the break)
grep -q "^charpos: CharPos_YXTU_IA32_1_b Failed validation: EBX, EDI or ESI register not preserved \[test 1 (" stderr.txt ||
  fail "--bench: the register break is not named by the validation"
grep -q "^charpos: CharPos_WQB_SSE_1_c Failed validation: Access violation at address .* in test 1 (" stderr.txt ||
  fail "--bench: the fault is not named by the validation"

run_headless --bench CharPos_YXTU_IA32_1_b CharPos_WQB_SSE_1_c --runs 2 --budget 0.5 --json bench.json --no-validate
[ "$code" -eq 1 ] || fail "--bench: exit code $code"
[ "$(wc -l <stdout.txt)" -eq 3 ] || fail "--bench: not a header and one line per row"
for row in CharPos_YXTU_IA32_1_b CharPos_WQB_SSE_1_c; do
  grep -qE "^${row}${tab}[0-9A-F]${tab}${tab}${tab}${tab}${tab}${tab}${tab}${tab}${tab}${tab}${tab}${tab}${tab}\$" stdout.txt ||
    fail "--bench: the line of $row does not keep name and alignment with empty figures"
  grep -q "^charpos: $row failed in its warm-up run: ." stderr.txt || fail "--bench: the failure of $row is not named"
done
python3 -c '
import json
d = json.load(open("bench.json"))
assert d["lines"] == open("stdout.txt").read().splitlines()
assert [len(c["runs"]) for c in d["candidates"]] == [0, 0]
' >json.txt 2>&1 || fail "--bench: JSON: $(cat json.txt)"

run_headless --compare CharPos_YXTU_IA32_1_b CharPos_QZV_Hll_1_a --rounds 4 --budget 0.5 --no-validate
[ "$code" -eq 1 ] || fail "--compare: exit code $code"
[ "$(sed -n 2p stdout.txt)" = "CharPos_YXTU_IA32_1_b${tab}CharPos_QZV_Hll_1_a${tab}${tab}${tab}${tab}${tab}" ] ||
  fail "--compare: the line does not keep the names with empty figures"
grep -q "^charpos: CharPos_YXTU_IA32_1_b failed in its warm-up: ." stderr.txt || fail "--compare: the failure is not named"
echo "ok"
