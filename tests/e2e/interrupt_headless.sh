#!/bin/sh
# Ctrl-C (SIGINT) or SIGTERM during --bench, headless -V and headless -B: the
# run stops, prints and exports what it finished (marked interrupted), says
# how far it got, appends no report block, leaves no temporary file and ends
# with exit code 130.
. "$(dirname "$0")/common.sh"

# Starts the program in the background without a display; sets $pid.
start_headless() {
  # The last run's lines must not be taken for this one's.
  : >stdout.txt
  : >stderr.txt
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR "$exe" "$@" >stdout.txt 2>stderr.txt &
  pid=$!
}

# Waits (at most a minute) until standard error holds a line matching $1,
# then sends signal $2; sets $code to the exit code.
interrupt_when() {
  tries=0
  until grep -qE "$1" stderr.txt; do
    tries=$((tries + 1))
    [ "$tries" -le 1200 ] || { kill -KILL "$pid"; fail "no line matching '$1' within a minute"; }
    kill -0 "$pid" 2>/dev/null || fail "the run ended before it could be interrupted"
    sleep 0.05
  done
  kill "-$2" "$pid"
  code=0
  wait "$pid" || code=$?
}

no_leftovers() {
  leftover=$(ls -A | grep -vE '^(stdout|stderr)\.txt$' | grep -vxF -e "$1" -e "$2" -e "$3" -e "$4" || true)
  [ -z "$leftover" ] || fail "$5: left behind: $leftover"
}

start_headless --bench CharPos_WQB_SSE2_1_a CharPos_WQB_SSE2_1_b --runs 5 --json bench.json --csv bench.csv
interrupt_when '^ *1/10 CharPos_WQB_SSE2_1_a run 1 of 5' INT
[ "$code" -eq 130 ] || fail "--bench: exit code $code"
done_runs=$(sed -n 's/^charpos: interrupted after \([0-9]*\) of 10 runs$/\1/p' stderr.txt)
[ -n "$done_runs" ] && [ "$done_runs" -ge 1 ] && [ "$done_runs" -lt 10 ] || fail "--bench: no word on how far it got"
[ "$(wc -l <stdout.txt)" -eq 3 ] || fail "--bench: not a header and one line per row"
grep -qE "^CharPos_WQB_SSE2_1_a${tab}0${tab}[0-9]+\.[0-9]{2}${tab}" stdout.txt || fail "--bench: the finished run is not printed"
python3 -c '
import json, sys
d = json.load(open("bench.json"))
assert d["interrupted"] is True
assert d["lines"] == open("stdout.txt").read().splitlines()
assert sum(len(c["runs"]) for c in d["candidates"]) == int(sys.argv[1]), d["candidates"]
' "$done_runs" >json.txt 2>&1 || fail "--bench: JSON: $(cat json.txt)"
rm json.txt
grep -q '^interrupted,true' bench-environment.csv || fail "--bench: the CSV does not say interrupted"
no_leftovers bench.json bench.csv bench-points.csv bench-environment.csv "--bench"
rm -f bench*

# --compare keeps the finished rounds, and their verdict from two or more.
start_headless --compare CharPos_WQB_SSE2_1_a CharPos_WQB_SSE2_1_b --rounds 8 --json compare.json
interrupt_when '^ *2/8 round ' INT
[ "$code" -eq 130 ] || fail "--compare: exit code $code"
rounds=$(sed -n 's/^charpos: interrupted after \([0-9]*\) of 8 rounds$/\1/p' stderr.txt)
[ -n "$rounds" ] && [ "$rounds" -ge 2 ] && [ "$rounds" -lt 8 ] || fail "--compare: no word on how far it got"
sed -n 2p stdout.txt | grep -qE "${tab}${rounds}\$" || fail "--compare: the line does not rest on the finished rounds"
python3 -c '
import json, sys
d = json.load(open("compare.json"))
assert d["interrupted"] is True
assert d["comparison"]["rounds"] == int(sys.argv[1])
assert [len(c["runs"]) for c in d["candidates"]] == [2 * int(sys.argv[1])] * 2
' "$rounds" >json.txt 2>&1 || fail "--compare: JSON: $(cat json.txt)"
rm json.txt
no_leftovers compare.json "" "" "" "--compare"
rm -f compare.json

report_names
start_headless -V --json v.json
interrupt_when '^ *2/80 CharPos_' TERM
[ "$code" -eq 130 ] || fail "-V: exit code $code"
finished=$(sed -n 's/^charpos: interrupted after \([0-9]*\) of 80 candidates$/\1/p' stderr.txt)
[ -n "$finished" ] && [ "$finished" -ge 2 ] && [ "$finished" -lt 80 ] || fail "-V: no word on how far it got"
[ ! -e "$validation" ] || fail "-V: an interrupted run appended its block to $validation"
python3 -c '
import json, sys
d = json.load(open("v.json"))
assert d["interrupted"] is True
assert len(d["candidates"]) == int(sys.argv[1]) == len(d["lines"]), d
assert all(c["verdict"] == "Passed" for c in d["candidates"])
' "$finished" >json.txt 2>&1 || fail "-V: JSON: $(cat json.txt)"
rm json.txt
no_leftovers v.json "" "" "" "-V"
rm -f v.json

start_headless -B --json b.json
interrupt_when '^ *1/80 CharPos_' INT
[ "$code" -eq 130 ] || fail "-B: exit code $code"
grep -qE '^charpos: interrupted after [0-9]+ of 80 candidates$' stderr.txt || fail "-B: no word on how far it got"
[ ! -e "$benchmark" ] || fail "-B: an interrupted run appended its block to $benchmark"
python3 -c '
import json
d = json.load(open("b.json"))
assert d["interrupted"] is True and d["command"] == "benchmark"
assert d["candidates"] and all(len(c["runs"]) == 1 for c in d["candidates"])
' >json.txt 2>&1 || fail "-B: JSON: $(cat json.txt)"
rm json.txt
no_leftovers b.json "" "" "" "-B"
echo "ok"
