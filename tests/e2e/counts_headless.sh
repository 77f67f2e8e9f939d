#!/bin/sh
# --counts through the whole program: a built-in row and a loaded one (whose
# file the counting program loads under the emulator), the byte loop's count
# on every string as its shape gives it (6 p + 6, 6 L + 10 when absent) in the
# JSON export, the method said on standard error; and an emulator that cannot
# be run leaves every row uncounted with the reason, exit code 1.
#   counts_headless.sh CHARPOS OBJECTS_FOLDER
objects="$2"
. "$(dirname "$0")/common.sh"
shapes="$objects/libcountshapes.so"
[ -f "$shapes" ] || fail "test object $shapes is missing"

run_headless --candidate "$shapes" --counts CharPos_QZV_Hll_1_a CharPos_Count_Bytes --json counts.json --csv counts.csv
[ "$code" -eq 0 ] || fail "exit code $code of --counts"
[ "$(head -n 1 stdout.txt)" = "name${tab}alignment${tab}count_value${tab}instr_per_call${tab}branches_per_call${tab}method" ] ||
  fail "header line"
[ "$(grep -c "${tab}qemu-user\$" stdout.txt)" -eq 2 ] || fail "not two counted rows"
grep -q "counting under qemu-i386 with the tool's plugin" stderr.txt || fail "the method is not said"
python3 - counts.json <<'PY' || fail "the byte loop's counts in the export"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["command"] == "counts" and d["count_method"].startswith("qemu-user"), d["count_method"]
c = {x["name"]: x["counts"] for x in d["candidates"]}["CharPos_Count_Bytes"]
for i in range(1, 256):
    length, x = i + (i - 1) % 17, (i + 1 if (i - 1) % 17 else 0)
    assert c["instructions_t"][i - 1] == 6 * i + 6, (i, c["instructions_t"][i - 1])
    assert c["instructions_x"][i - 1] == (6 * x + 6 if x else 6 * length + 10), (i, c["instructions_x"][i - 1])
PY
[ "$(wc -l < counts-counts.csv)" -eq 511 ] || fail "counts-counts.csv: a header and 255 rows per candidate"

# The counts' CSV file is checked with the others before anything runs.
mkdir taken-counts.csv
run_headless --counts CharPos_QZV_Hll_1_a --csv taken.csv
[ "$code" -eq 1 ] || fail "exit code $code with the counts' CSV file a folder"
grep -q "taken-counts.csv" stderr.txt && grep -q "^charpos: nothing was run.\$" stderr.txt || fail "the counts' file is not named"
[ ! -s stdout.txt ] || fail "counted although an export cannot be written"

CHARPOS_QEMU=/nonexistent/qemu-i386 run_headless --counts CharPos_QZV_Hll_1_a
[ "$code" -eq 1 ] || fail "exit code $code without an emulator"
grep -q "^charpos: CharPos_QZV_Hll_1_a not counted: .*CHARPOS_QEMU names, /nonexistent/qemu-i386, cannot be run" stderr.txt ||
  fail "the reason is not said"
[ "$(sed -n 2p stdout.txt)" = "CharPos_QZV_Hll_1_a${tab}C${tab}${tab}${tab}${tab}" ] || fail "an uncounted row's line"
echo ok
