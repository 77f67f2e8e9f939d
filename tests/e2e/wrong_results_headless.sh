#!/bin/sh
# Routines that keep the calling contract and return wrong results: --bench
# and --compare refuse to time them (the reason on standard error, the line
# kept with empty figures, exit code 1), --validate and the export say why,
# and --no-validate times them, saying that it does.
#   wrong_results_headless.sh CHARPOS OBJECTS_FOLDER
objects="$2"
. "$(dirname "$0")/common.sh"
wrong="$objects/libwrong.so"
[ -f "$wrong" ] || fail "test object $wrong is missing"

run_headless --candidate "$wrong" --bench 'CharPos_Wrong_*' --runs 2 --json bench.json --csv bench.csv
[ "$code" -eq 1 ] || fail "--bench: exit code $code"
[ "$(wc -l <stdout.txt)" -eq 7 ] || fail "--bench: not a header and one line per row"
# name | what standard error says after "Failed validation: ", the hint at
# the mistake after " -- " (the junk in EAX depends on where the string lies:
# numbers of six digits or more read N)
while IFS='|' read -r row why; do
  grep -qE "^CharPos_Wrong_${row}${tab}[0-9A-F]${tab}${tab}${tab}${tab}${tab}${tab}${tab}${tab}${tab}${tab}${tab}${tab}${tab}\$" stdout.txt ||
    fail "--bench: the line of $row does not keep name and alignment with empty figures"
  said=$(sed -n "s/^charpos: CharPos_Wrong_${row} Failed validation: //p" stderr.txt | sed -E 's/(^| )[0-9]{6,}/\1N/g')
  [ "$said" = "$why" ] || fail "--bench: the refusal of $row says: $said"
done <<'TABLE'
LastOccurrence|2 <> 1 [test 1 (24 fixed cases: the empty string, short strings, runs of Y, the zero byte behind the last character): string of length 8 "YY123456", character 'Y' (89) at 1, 2: returned 2, expected 1] -- returns the last occurrence, not the first: stop at the first match
OffByOne|0 <> 1 [test 1 (24 fixed cases: the empty string, short strings, runs of Y, the zero byte behind the last character): string of length 1 "Y", character 'Y' (89) at 1: returned 0, expected 1] -- returns one less than the position (a 0-based index): CharPos counts from 1, the first character is position 1 and 0 means absent
SignedChar|0 <> 63 [test 3 (93 distinct characters, four above 127, each sought): string of length 93 "abcdefghijklmnopqrstuvwz"..., character 163 at 63: returned 0, expected 63] -- finds no character above 127 right: compare the bytes unsigned (uint8_t in C, movzx or an 8-bit compare in assembly), the sought one and the string's alike
JunkInEax|N <> 1 [test 1 (24 fixed cases: the empty string, short strings, runs of Y, the zero byte behind the last character): string of length 1 "Y", character 'Y' (89) at 1: returned N, expected 1] -- the position is right in bits 0-15 of EAX, but bits 16-31 hold something else: return the whole 32-bit number (clear EAX, or movzx, before setting the low part)
ReadsZeroLength|1 <> 0 [test 14 (a string whose length field says 0 while its memory holds the character): string of length 0 at a non-null pointer, character 'z' (122) absent: returned 1, expected 0] -- reads the characters although the length field says 0: check the length first, a length of 0 means no characters
FarX|0 <> 65 [benchmark string 64, string of length 76 "AAAAAAAAAAAAAAAAAAAAAAAA"..., character 'X' (88) at 65, 66, 67, 68 and 8 more: returned 0, expected 65]
TABLE
grep -q "^charpos: timing 0 candidates" stderr.txt || fail "--bench: a refused row was timed"
python3 -c '
import json
d = json.load(open("bench.json"))
c = {x["name"]: x for x in d["candidates"]}
assert d["interrupted"] is False
f = c["CharPos_Wrong_SignedChar"]["failure"]
assert c["CharPos_Wrong_SignedChar"]["verdict"] == "Failed", c
assert (f["test"], f["text"], f["length"], f["positions"], f["character"], f["returned"], f["expected"]) == \
    (3, "0 <> 63", 93, [63], 0xA3, 0, 63), f
f = c["CharPos_Wrong_FarX"]["failure"]
assert (f["test"], f["string_number"], f["character"], f["returned"], f["expected"]) == (None, 64, 88, 0, 65), f
assert all(not x["runs"] for x in d["candidates"])
' >json.txt 2>&1 || fail "--bench: JSON: $(cat json.txt)"
grep -q '^CharPos_Wrong_OffByOne,[0-9A-F],,,,,,,Failed,1,,1,1,89,0,1,' bench.csv || fail "--bench: CSV: $(cat bench.csv)"

# --validate says the same reason (the fourteen tests only: FarX passes them).
run_headless --candidate "$wrong" --validate CharPos_Wrong_LastOccurrence CharPos_Wrong_FarX
[ "$code" -eq 1 ] || fail "--validate: exit code $code"
grep -qF "CharPos_Wrong_LastOccurrence${tab}Failed${tab}2 <> 1 [test 1 (" stdout.txt || fail "--validate: no reason"
grep -qF "CharPos_Wrong_FarX${tab}Passed" stdout.txt || fail "--validate: FarX passes the fourteen tests"

run_headless --candidate "$wrong" --compare CharPos_QZV_Hll_1_a CharPos_Wrong_OffByOne --rounds 4
[ "$code" -eq 1 ] || fail "--compare: exit code $code"
[ "$(sed -n 2p stdout.txt)" = "CharPos_QZV_Hll_1_a${tab}CharPos_Wrong_OffByOne${tab}${tab}${tab}${tab}${tab}" ] ||
  fail "--compare: the line does not keep the names with empty figures"
grep -q "^charpos: CharPos_Wrong_OffByOne Failed validation: 0 <> 1 \[test 1 (" stderr.txt ||
  fail "--compare: the refusal is not named"
! grep -q "comparing" stderr.txt || fail "--compare: a refused row was compared"

# --no-validate: timed, and said so.
run_headless --candidate "$wrong" --bench CharPos_Wrong_OffByOne --runs 2 --no-validate
[ "$code" -eq 0 ] || fail "--no-validate: exit code $code"
grep -qE "^CharPos_Wrong_OffByOne${tab}[0-9A-F]${tab}[0-9]+\.[0-9]{2}${tab}" stdout.txt || fail "--no-validate: not timed"
[ "$(grep -c -- '--no-validate' stderr.txt)" -eq 1 ] || fail "--no-validate: not said once on standard error"
! grep -q "Failed validation" stderr.txt || fail "--no-validate: validated all the same"

run_headless --validate CharPos_QZV_Hll_1_a --no-validate
[ "$code" -eq 2 ] || fail "--no-validate without --bench or --compare: exit code $code"
echo "ok"
