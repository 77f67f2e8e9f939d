#!/bin/sh
# Runs the steadier figure's measurements one after the other and keeps what
# each printed, with the load before and after, in OUTDIR. Printed, not
# asserted: read the figures, and the load, yourself.
#
# Usage: tools/figure-goals.sh [--bin DIR] [--out OUTDIR] [--runs N] [--times N] STEP...
# Steps:
#   peer       build/bin/peer-bench over the six kinds, --runs N (default 20)
#   bench      charpos --bench over the nine kinds, --runs N, with its JSON
#              export; the run spreads, the rank agreement (Spearman) of both
#              figures' medians, and tools/figure-calibration.py's check of
#              the stated uncertainty
#   aa         charpos --compare of a row with itself, --times N (default
#              20) for each of CharPos_WQB_SSE2_1_a and CharPos_VXN_Hll_9_a,
#              by turns, at the default budget and precision; how often
#              "no difference found", and the seconds
#   pairs      charpos --compare CharPos_WQB_SSE2_1_a CharPos_WQB_SSE_1_a and
#              CharPos_VXN_Hll_6_a CharPos_VXN_Hll_5_a (about 3 % apart),
#              --times N each
#   load:STEP  the step with build/bin/load streaming on all processors but
#              three for as long as it lasts
set -eu
bin=build/bin out=figure-goals runs=20 times=20
while [ $# -gt 0 ]; do
  case $1 in
    --bin) bin=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --times) times=$2; shift 2 ;;
    -h|--help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "figure-goals: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "figure-goals: no step given (peer, bench, aa, pairs, load:STEP)" >&2; exit 2; }
for program in charpos peer-bench load; do
  [ -x "$bin/$program" ] || { echo "figure-goals: $bin/$program not found (build first, or give --bin)" >&2; exit 2; }
done
mkdir -p "$out"
kinds="CharPos_WQB_SSE2_1_a CharPos_QZV_MMX_1_a CharPos_Nox_Hll_1_a CharPos_YXTU_IA32_1_a CharPos_VXN_Hll_9_a CharPos_QZV_Hll_1_a"
kinds="$kinds CharPos_WQB_SSE_1_a CharPos_VXN_Hll_5_a CharPos_Nox_IA32_1_a"
here=$(dirname "$0")

say() { echo "$(date -u +%H:%M:%S) $*" | tee -a "$out/log.txt"; }

# The load every 30 s while a step runs, into OUTDIR/load-samples.txt.
sample_load() {
  while :; do echo "$1 $(date -u +%H:%M:%S) $(cut -d' ' -f1-3 /proc/loadavg)" >> "$out/load-samples.txt"; sleep 30; done
}

# The spread of each row and the Spearman correlation of value_median and
# stable_median (ranks; no ties expected among distinct candidates).
bench_summary() {
  awk -F'\t' 'NR > 1 && $3 != "" {
      n++; name[n] = $1; v[n] = $3; s[n] = $7
      printf "%s value_spread %s %% stable_spread %s %% err %s %% settled %s ns/call %s\n", $1, $6, $10, $12, $13, $14 }
    END {
      for (i = 1; i <= n; i++) { rv[i] = 1; rs[i] = 1
        for (j = 1; j <= n; j++) { if (v[j] < v[i]) rv[i]++; if (s[j] < s[i]) rs[i]++ } }
      d = 0; for (i = 1; i <= n; i++) d += (rv[i] - rs[i]) ^ 2
      if (n > 1) printf "Spearman (value_median, stable_median): %.3f over %d rows\n", 1 - 6 * d / (n * (n * n - 1)), n }' "$1"
}

compare_times() {  # name a b count [append]
  name=$1 a=$2 b=$3 count=$4 i=1
  [ "${5:-}" = append ] || : > "$out/$name.txt"
  while [ "$i" -le "$count" ]; do
    start=$(date +%s)
    "$bin/charpos" --compare "$a" "$b" --no-validate 2>>"$out/$name.err" | tail -n 1 > "$out/$name.line"
    end=$(date +%s)
    printf '%s\t%s\n' "$(cat "$out/$name.line")" "$((end - start))" >> "$out/$name.txt"
    say "$name $i/$count: $(cut -f6 "$out/$name.line") ($((end - start)) s, load $(cut -d' ' -f1 /proc/loadavg))"
    i=$((i + 1))
  done
  [ "${5:-}" = append ] || compare_summary "$name"
}

compare_summary() {  # name
  name=$1
  median=$(cut -f8 "$out/$name.txt" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
  awk -F'\t' -v median="$median" '{ n++; if ($6 ~ /^no difference found/) same++; else if ($6 ~ /slower|faster/) found++ }
    END { printf "%d comparisons: no difference found %d, a difference found %d, median %s s to the verdict\n", n, same + 0, found + 0, median }' \
    "$out/$name.txt" | tee -a "$out/log.txt"
}

step() {
  case $1 in
    peer)
      say "peer: $(uptime)"
      "$bin/peer-bench" --runs "$runs" > "$out/$2peer.txt" 2> "$out/$2peer.err"
      cat "$out/$2peer.txt" | tee -a "$out/log.txt"
      say "peer done: $(uptime)" ;;
    bench)
      say "bench: $(uptime)"
      start=$(date +%s)
      sample_load "$2bench" & sampler=$!
      # shellcheck disable=SC2086
      "$bin/charpos" --bench $kinds --runs "$runs" --no-validate --json "$out/$2bench.json" > "$out/$2bench.txt" 2> "$out/$2bench.err" || true
      kill "$sampler"
      end=$(date +%s)
      bench_summary "$out/$2bench.txt" | tee -a "$out/log.txt"
      python3 "$here/figure-calibration.py" "$out/$2bench.json" | tee -a "$out/log.txt"
      say "bench: $((end - start)) s for 9 rows x $runs runs, $(( (end - start) * 10 / (9 * runs) )) tenths of a second per row and run (warm-ups included)"
      say "bench done: $(uptime)" ;;
    aa)
      say "aa: $(uptime)"
      i=1
      while [ "$i" -le "$times" ]; do
        compare_times "$2aa-wqb" CharPos_WQB_SSE2_1_a CharPos_WQB_SSE2_1_a 1 append
        compare_times "$2aa-vxn" CharPos_VXN_Hll_9_a CharPos_VXN_Hll_9_a 1 append
        i=$((i + 1))
      done
      compare_summary "$2aa-wqb"
      compare_summary "$2aa-vxn"
      say "aa done: $(uptime)" ;;
    pairs)
      say "pairs: $(uptime)"
      compare_times "$2pair-wqb" CharPos_WQB_SSE2_1_a CharPos_WQB_SSE_1_a "$times"
      compare_times "$2pair-vxn" CharPos_VXN_Hll_6_a CharPos_VXN_Hll_5_a "$times"
      say "pairs done: $(uptime)" ;;
    *) echo "figure-goals: unknown step $1" >&2; exit 2 ;;
  esac
}

for s in "$@"; do
  case $s in
    load:*)
      "$bin/load" --free 3 > "$out/load.txt" 2>&1 &
      loadpid=$!
      # The load ends with the step, also when the step fails or is stopped.
      trap 'kill "$loadpid" 2>/dev/null' EXIT INT TERM
      sleep 2
      step "${s#load:}" loaded-
      kill "$loadpid"; wait "$loadpid" || true
      trap - EXIT INT TERM ;;
    *) step "$s" "" ;;
  esac
done
