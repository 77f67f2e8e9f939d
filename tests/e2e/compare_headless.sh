#!/bin/sh
# "charpos --compare A B --rounds 4" without a window (four rounds are the
# least and here the most): a header naming the columns and one line whose
# ratio lies within its interval and whose verdict says the rounds, one
# progress line per round, and the JSON export with the same lines and every
# figure of the rounds with its 255 points.
. "$(dirname "$0")/common.sh"
a=CharPos_Nox_Hll_1_a
b=CharPos_Nox_Hll_1_b
run_headless --compare "$a" "$b" --rounds 4 --budget 0.5 --json compare.json
[ "$code" -eq 0 ] || fail "exit code $code"
[ "$(wc -l <stdout.txt)" -eq 2 ] || fail "not a header and one line"
awk -F '\t' -v a="$a" -v b="$b" '
  NR == 1 {
    for (i = 1; i <= NF; i++) col[$i] = i
    split("a b ratio ci_low ci_high verdict", want, " ")
    for (k in want) if (!(want[k] in col)) { print "no column " want[k]; bad = 1 }
    next
  }
  {
    if ($col["a"] != a || $col["b"] != b) { print "names " $col["a"] " " $col["b"]; bad = 1 }
    for (k = 0; k < 3; k++) {
      v = $col[k == 0 ? "ratio" : k == 1 ? "ci_low" : "ci_high"]
      if (v !~ /^[0-9]+\.[0-9][0-9][0-9][0-9]$/) { print v " is no number with four decimals"; bad = 1 }
    }
    if (!($col["ci_low"] + 0 <= $col["ratio"] + 0 && $col["ratio"] + 0 <= $col["ci_high"] + 0)) {
      print "ratio " $col["ratio"] " outside " $col["ci_low"] " .. " $col["ci_high"]; bad = 1
    }
    if ($col["verdict"] !~ /^(B is [0-9.]+ % (slower|faster)|no difference found) \(± [0-9.]+ %\) in 4 rounds(, the most \(± 1 % not reached\))?$/) {
      print "verdict " $col["verdict"]; bad = 1
    }
    if ("rounds" in col && $col["rounds"] != 4) { print "rounds " $col["rounds"]; bad = 1 }
  }
  END { exit bad }' stdout.txt >columns.txt || fail "columns: $(cat columns.txt)"
[ "$(grep -cE '^ *[1-4]/4 round (A B B A|B A A B): A [0-9.]+, B [0-9.]+, B/A [0-9.]+(, ± [0-9.]+ %)? \([0-9a-z ]+ left\)$' stderr.txt)" -eq 4 ] ||
  fail "not one progress line per round"

python3 - "$a" "$b" <<'PY' >json.txt 2>&1 || fail "JSON: $(cat json.txt)"
import json, sys
d = json.load(open("compare.json"))
out = open("stdout.txt").read().splitlines()
assert d["command"] == "compare"
assert d["lines"] == out, "lines differ from standard output"
for key in ("cpu", "processors_allowed", "processor_used", "nice_asked", "nice_obtained", "steal_seconds", "kernel"):
    assert key in d["environment"], "no environment." + key
c = d["comparison"]
assert (c["a"], c["b"], c["rounds"]) == (sys.argv[1], sys.argv[2], 4), c
assert c["ci_low"] <= c["ratio"] <= c["ci_high"]
assert "%.4f" % c["ratio"] == out[1].split("\t")[2]
assert [x["name"] for x in d["candidates"]] == sys.argv[1:3]
for x in d["candidates"]:
    # Four rounds, two figures of each candidate in each; the warm-ups left out.
    assert len(x["runs"]) == 8, "%s: %d figures" % (x["name"], len(x["runs"]))
    for r in x["runs"]:
        assert r["value"] is None and r["stable"] > 0
        assert len(r["stable_points"]) == 255 and r["value_points"] == []
PY
echo "ok: $(sed -n 2p stdout.txt)"
