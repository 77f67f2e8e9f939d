#!/bin/sh
# Times Benchmark All with the window (under a virtual display) against the
# headless run of the same program and prints each pair and the ratio of the
# medians.
#
#   tools/window-vs-headless.sh [--together] [charpos [runs]]
#                                (defaults: build/bin/charpos, 5)
#
# By default the two runs of a pair take turns. With --together they run at
# the same time, each in a folder of its own: on a shared machine whose speed
# changes in phases of seconds both then meet the same phases, and the ratio
# shows what the window adds rather than which run met the slower minutes.
set -eu
case "${1:-}" in -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
together=no
if [ "${1:-}" = "--together" ]; then together=yes; shift; fi
exe=$(readlink -f "${1:-build/bin/charpos}")
runs=${2:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/charpos-wvh.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

seconds() { # command... : prints the wall seconds it took
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

headless_times=""
window_times=""
i=1
while [ "$i" -le "$runs" ]; do
  if [ "$together" = yes ]; then
    mkdir -p "$work/h" "$work/w"
    (cd "$work/h" && seconds env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" -C -B >"$work/h.time") &
    hp=$!
    (cd "$work/w" && seconds xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" -C -B >"$work/w.time") &
    wp=$!
    wait "$hp" || exit 1
    wait "$wp" || exit 1
    h=$(cat "$work/h.time")
    w=$(cat "$work/w.time")
  else
    h=$(seconds env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$exe" -C -B)
    w=$(seconds xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" -C -B)
  fi
  printf 'run %d: headless %.1f s, window %.1f s, ratio %.3f\n' "$i" "$h" "$w" "$(awk -v a="$w" -v b="$h" 'BEGIN { print a / b }')"
  headless_times="$headless_times $h"
  window_times="$window_times $w"
  i=$((i + 1))
done
median() { printf '%s\n' $* | sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
hm=$(median $headless_times)
wm=$(median $window_times)
printf 'median: headless %.1f s, window %.1f s, window / headless %.3f\n' "$hm" "$wm" "$(awk -v a="$wm" -v b="$hm" 'BEGIN { print a / b }')"
