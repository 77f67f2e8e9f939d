#!/bin/sh
# "charpos --bench" times two rows twice without a window: a header naming the
# columns, one line per row whose figures fit together, one progress line per
# candidate run, and the JSON and CSV exports with the same lines, both
# figures and 255 points of each for every run, the steadier figure's
# uncertainty, whether it settled and its time per call, and the environment.
. "$(dirname "$0")/common.sh"
run_headless --bench 'CharPos_WQB_SSE2_1_[ab]' --runs 2 --budget 1 --json bench.json --csv bench.csv
[ "$code" -eq 0 ] || fail "exit code $code"
[ "$(wc -l <stdout.txt)" -eq 3 ] || fail "not a header and one line per row"

# Every column found by its name; medians within the ends, spreads not negative.
awk -F '\t' '
  NR == 1 {
    for (i = 1; i <= NF; i++) col[$i] = i
    split("name alignment value_median value_min value_max value_spread_pct stable_median stable_min stable_max stable_spread_pct runs stable_err_pct settled ns_per_call times_best", want, " ")
    for (k in want) if (!(want[k] in col)) { print "no column " want[k]; bad = 1 }
    if (NF != 15) { print "not 15 columns: " NF; bad = 1 }
    next
  }
  {
    if (NF != 15) { print "line " NR " has " NF " fields"; bad = 1 }
    # The row with the least stable_median reads 1.00, the other at least it.
    if ($col["times_best"] !~ /^[0-9]+\.[0-9][0-9]$/ || $col["times_best"] + 0 < 1) { print "times_best " $col["times_best"]; bad = 1 }
    if ($col["times_best"] == "1.00") ones++
    if ($col["stable_err_pct"] !~ /^([0-9]+\.[0-9][0-9])?$/) { print "stable_err_pct " $col["stable_err_pct"]; bad = 1 }
    if ($col["settled"] !~ /^(yes|no)$/) { print "settled " $col["settled"]; bad = 1 }
    if ($col["ns_per_call"] !~ /^[0-9]+\.[0-9][0-9][0-9]$/ || $col["ns_per_call"] + 0 <= 0) { print "ns_per_call " $col["ns_per_call"]; bad = 1 }
    if ($col["name"] != "CharPos_WQB_SSE2_1_" (NR == 2 ? "a" : "b")) { print "line " NR " names " $col["name"]; bad = 1 }
    if ($col["alignment"] !~ /^[0-9A-F]$/) { print "alignment " $col["alignment"]; bad = 1 }
    if ($col["runs"] != 2) { print "runs " $col["runs"]; bad = 1 }
    for (k = 1; k <= 2; k++) {
      f = k == 1 ? "value" : "stable"
      for (c = 0; c < 4; c++) {
        v = $col[f (c == 0 ? "_median" : c == 1 ? "_min" : c == 2 ? "_max" : "_spread_pct")]
        if (v !~ /^[0-9]+\.[0-9][0-9]$/) { print f " figure " v " is no number with two decimals"; bad = 1 }
      }
      if ($col[f "_min"] + 0 > $col[f "_median"] + 0 || $col[f "_median"] + 0 > $col[f "_max"] + 0 || $col[f "_min"] + 0 <= 0) {
        print f ": min " $col[f "_min"] ", median " $col[f "_median"] ", max " $col[f "_max"]; bad = 1
      }
    }
  }
  END { if (ones < 1) { print "no row has times_best 1.00"; bad = 1 } exit bad }' stdout.txt >columns.txt || fail "columns: $(cat columns.txt)"

[ "$(grep -cE '^ *[0-9]/4 CharPos_WQB_SSE2_1_[ab] run [12] of 2: value [0-9]+\.[0-9]{2}, stable [0-9]+\.[0-9]{2} \(± ([0-9]+\.[0-9]|\?) %(, unsettled)?\) \([0-9a-z ]+ left\)$' stderr.txt)" -eq 4 ] ||
  fail "not one progress line per candidate run"

python3 - <<'PY' >json.txt 2>&1 || fail "JSON: $(cat json.txt)"
import json
d = json.load(open("bench.json"))
out = open("stdout.txt").read().splitlines()
assert d["command"] == "bench", d["command"]
assert d["lines"] == out, "lines differ from standard output"
e = d["environment"]
for key in ("cpu", "measured_clock_mhz", "processors_allowed", "processor_used", "nice_before", "nice_asked",
            "nice_obtained", "priority_raised", "steal_seconds", "kernel", "distribution"):
    assert key in e, "no environment." + key
assert e["cpu"] and e["kernel"] and d["tool_version"], "empty texts"
assert e["processor_used"] is None, "the command is not pinned for its whole run"
assert [c["name"] for c in d["candidates"]] == ["CharPos_WQB_SSE2_1_a", "CharPos_WQB_SSE2_1_b"]
for c, line in zip(d["candidates"], out[1:]):
    assert len(c["runs"]) == 2, c["name"] + ": not two runs"
    for r in c["runs"]:
        assert len(r["value_points"]) == 255 and len(r["stable_points"]) == 255, c["name"] + ": not 255 points"
        assert r["value"] > 0 and r["stable"] > 0
        assert r["settled"] in (True, False) and r["ns_per_call"] > 0
        assert r["stable_err_pct"] is None or r["stable_err_pct"] >= 0
        # The time per call is the points' mean: 30000 x the seconds of 80000 calls.
        ns = sum(r["stable_points"]) / 255 / 30000 / 80000 * 1e9
        assert abs(ns - r["ns_per_call"]) <= 1e-9 * ns, (ns, r["ns_per_call"])
    fields = line.split("\t")
    # The median of two runs is their mean.
    for name, column, digits in (("value", 2, 2), ("stable", 6, 2), ("ns_per_call", 13, 3)):
        mean = sum(r[name] for r in c["runs"]) / 2
        assert abs(mean - float(fields[column])) <= 0.51 * 10 ** -digits, "%s %s: %r against %s" % (c["name"], name, mean, fields[column])
    assert fields[12] == ("yes" if all(r["settled"] for r in c["runs"]) else "no"), fields[12]
    assert abs(c["times_best"] - float(fields[14])) <= 0.0051, (c["times_best"], fields[14])
assert min(c["times_best"] for c in d["candidates"]) == 1, "no candidate is the best"
PY

[ "$(wc -l <bench.csv)" -eq 5 ] || fail "bench.csv is not a header and four runs"
head -n 1 bench.csv | grep -q "^candidate,alignment,run,value,stable,stable_err_pct,settled,ns_per_call,verdict," ||
  fail "bench.csv columns: $(head -n 1 bench.csv)"
[ "$(wc -l <bench-points.csv)" -eq $((1 + 4 * 255)) ] || fail "bench-points.csv is not a header and 4 x 255 points"
grep -q "^command,bench$cr\$" bench-environment.csv || fail "bench-environment.csv names no command"
first="$(sed -n 2p stdout.txt)"

# An export that cannot be written is named before anything runs, and the
# exit code says so: a script must not take the missing file for a result.
run_headless --bench 'CharPos_WQB_SSE2_1_a' --runs 2 --json missing/bench.json
[ "$code" -eq 1 ] || fail "exit code $code with an export that cannot be written"
[ "$(cat stderr.txt)" = "charpos: cannot create $PWD/missing/bench.json: No such file or directory
charpos: nothing was run." ] || fail "the export that cannot be written is not named alone"
[ ! -s stdout.txt ] || fail "lines printed although nothing was run"
! ls missing >/dev/null 2>&1 || fail "a folder was made for the export"
# --against-best: the short pass names the best built-in row, which is timed
# first beside the row given; one of the two is the run's best.
run_headless --bench CharPos_QZV_Hll_1_a --against-best --runs 2 --budget 0.1
[ "$code" -eq 0 ] || fail "--against-best: exit code $code"
best=$(sed -n 's/^charpos: --against-best: the best built-in row here is \(CharPos_[A-Za-z0-9_]*\); it is timed beside the rows given$/\1/p' stderr.txt)
[ -n "$best" ] || fail "--against-best: the best built-in row is not named"
[ "$(sed -n 2p stdout.txt | cut -f1)" = "$best" ] || fail "--against-best: $best is not timed first"
[ "$(cut -f15 stdout.txt | grep -c '^1\.00$')" -ge 1 ] || fail "--against-best: no row has times_best 1.00"
run_headless --validate CharPos_QZV_Hll_1_a --against-best
[ "$code" -eq 2 ] || fail "--against-best without --bench: exit code $code"
echo "ok: $first"
