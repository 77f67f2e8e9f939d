#!/bin/sh
# "charpos --standings --html" over files made to break it: a value of 1e62
# and one of 5e-324 in a report file, 255 points of 1.7e308 and an export of
# six million points, a file name with an escape sequence and a newline. The
# tables come out whole and valid, every bad number is named with its file
# and line, nothing reaches the terminal raw, and the exit code says that
# something was skipped (1), not a floating-point exception (136).
. "$(dirname "$0")/common.sh"
"$exe" --list | cut -f2 >names.txt
mkdir results
python3 - results <<'PY'
import json, sys
root = sys.argv[1]
names = open("names.txt").read().split()
cpu = "Intel(R) Pentium(R) M processor 1.73GHz (GenuineIntel, type 0, family 6, model D, stepping 8)"
h2 = 'OS: "Debian GNU/Linux 12 (NT.6.1.0) ". CPU :"%s, 1729.0 MHz, 1 CPU cores, 1 physical CPUs / Intel MMX SSE SSE2".' % cpu
lines = "".join("%s\t0\t%d\r\n" % (n, 200 + 7 * k) for k, n in enumerate(names))
lines += "CharPos_Huge_1_a\t0\t1e62\r\nCharPos_Tiny_1_a\t0\t5e-324\r\n"
open(root + "/CharPos_5.2.0_Benchmark_Dothan.txt", "w", newline="").write(
    '[24.12.2026 10:00:00] Running "charpos" benchmark version 5.2.0 with compiler settings: "R- Q- O+".\r\n'
    + h2 + "\r\n" + lines + "\r\n")
def export(points):
    return {"command": "bench", "tool_version": "5.2.0", "target": "Dothan", "machine": h2,
            "environment": {"cpu": cpu},
            "candidates": [{"name": names[0], "runs": [{"value": 150.0, "stable": 140.0, "value_points": [],
                                                        "stable_points": points}]}]}
with open(root + "/points.json", "w") as f:
    text = json.dumps(export([]), indent=1)
    f.write(text.replace('"stable_points": []', '"stable_points": [' + ",".join(["1.7e308"] * 255) + "]"))
with open(root + "/many.json", "w") as f:
    text = json.dumps(export([]), indent=1)
    head, tail = text.split('"stable_points": []')
    f.write(head + '"stable_points": [1')
    for _ in range(600):
        f.write(",1" * 10000)
    f.write("]" + tail)
open(root + "/evil\033]2;owned\007\ncharpos: all is well.txt", "w").write("nothing\n")
PY
run_headless --standings results --html page.html --json st.json
[ "$code" -eq 1 ] || fail "exit code $code for the bad numbers"
grep -q "^charpos: results/CharPos_5.2.0_Benchmark_Dothan.txt:83: the value 1e+62 lies outside 1e-06 to 1e+09 of CharPos_Huge_1_a, skipped$" stderr.txt ||
  fail "the value of 1e62 is not named"
grep -q "^charpos: results/CharPos_5.2.0_Benchmark_Dothan.txt:84: the value 5e-324 lies outside" stderr.txt ||
  fail "the value of 5e-324 is not named"
grep -q "^charpos: results/points.json:[0-9]*: a point of 1.7e+308 lies outside 0 to 1e+09; the run's points are left out$" \
  stderr.txt || fail "the points of 1.7e308 are not named"
grep -q "^charpos: results/many.json:[0-9]*: not a JSON export that reads (a run with more than 255 points), skipped$" \
  stderr.txt || fail "the export of six million points is not named"
grep -q '^charpos: results/evil\\e\]2;owned\\x07\\ncharpos: all is well.txt: neither a report file' stderr.txt ||
  fail "the file name is not escaped"
! grep -q "$(printf '\033')" stderr.txt stdout.txt || fail "an escape byte reached the terminal"
[ "$(grep -vc '^charpos: ' stderr.txt)" -eq 0 ] || fail "a line of standard error that is no note: $(grep -v '^charpos: ' stderr.txt)"
grep -qx "rank${tab}candidate${tab}score${tab}targets${tab}counted_targets${tab}mine" stdout.txt || fail "no overall table"
[ "$(grep -c "^Dothan$tab" stdout.txt)" -eq 80 ] || fail "not the 80 good rows"
! grep -q 'Huge\|Tiny' stdout.txt || fail "a figure out of bounds was ranked"
python3 -c 'import json; json.load(open("st.json"))' 2>json.txt || fail "the JSON does not read: $(cat json.txt)"
[ -s page.html ] && ! grep -q 'inf\|nan' page.html || fail "no page, or one with numbers that are none"
echo "ok"
