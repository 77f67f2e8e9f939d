#!/bin/sh
# Counts all rows with charpos --counts N times on an idle machine, then N
# times with build/bin/load streaming on all processors but three, and
# prints the seconds of every run, the load (uptime) beside them, and
# whether every run's per-string counts are the same, bit for bit, as the
# first run's. Printed, not asserted: read the figures yourself.
#
# Usage: tools/count-goals.sh [--bin DIR] [--out OUTDIR] [--runs N] [PATTERN]
#   PATTERN   the rows to count, default '*' (all eighty)
set -eu
bin=build/bin out=count-goals runs=5
while [ $# -gt 0 ]; do
  case $1 in
    --bin) bin=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "count-goals: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
pattern=${1:-*}
case $runs in ''|*[!0-9]*) echo "count-goals: --runs needs a whole number, not '$runs'" >&2; exit 2 ;; esac
for program in charpos load; do
  [ -x "$bin/$program" ] || { echo "count-goals: $bin/$program is missing; build first" >&2; exit 2; }
done
mkdir -p "$out"
same=yes
one() {  # one() WHAT N: a run, its seconds, and the comparison with the first
  start=$(date +%s.%N)
  "$bin/charpos" --counts "$pattern" --csv "$out/$1-$2.csv" > "$out/$1-$2.txt" 2> "$out/$1-$2.err"
  end=$(date +%s.%N)
  seconds=$(awk "BEGIN { printf \"%.2f\", $end - $start }")
  if cmp -s "$out/idle-1-counts.csv" "$out/$1-$2-counts.csv"; then verdict=same; else verdict=DIFFERENT; same=no; fi
  printf '%s run %s: %s s, counts %s as idle run 1; %s\n' "$1" "$2" "$seconds" "$verdict" "$(uptime | sed 's/.*load/load/')"
}
i=1; while [ "$i" -le "$runs" ]; do one idle "$i"; i=$((i + 1)); done
"$bin/load" --free 3 > "$out/load.txt" 2>&1 &
loadpid=$!
trap 'kill "$loadpid" 2>/dev/null' EXIT INT TERM
sleep 2
i=1; while [ "$i" -le "$runs" ]; do one loaded "$i"; i=$((i + 1)); done
kill "$loadpid"; wait "$loadpid" || true
echo "rows: $(($(wc -l < "$out/idle-1.txt") - 1)), every run the same counts: $same"
