#!/bin/sh
# A user who may not raise the priority, started below the normal one: the
# timing still runs, standard error says exactly once at which nice value,
# and the export records it.
. "$(dirname "$0")/common.sh"
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || ! command -v prlimit >/dev/null; then
  echo "skipped: needs root, setpriv and prlimit to run as nobody"
  exit 77
fi
# nobody may enter the folder, run the copy and write the export.
chmod 0777 "$work"
cp "$exe" ./charpos
chmod 0755 ./charpos
# Five above whatever nice value the suite itself runs at (a niced test run
# starts everything higher); the tool asks for two below where it starts.
start=$(( $(nice) + 5 ))
[ "$start" -le 19 ] || { echo "skipped: the suite runs too niced to go five higher"; exit 77; }
asked=$(( start - 2 ))
code=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR \
  prlimit --nice=0:0 nice -n 5 setpriv --reuid=nobody --regid=nogroup --clear-groups \
  ./charpos --bench CharPos_WQB_SSE2_1_a --runs 2 --json run.json >stdout.txt 2>stderr.txt || code=$?
[ "$code" -eq 0 ] || fail "exit code $code"
[ "$(wc -l <stdout.txt)" -eq 2 ] || fail "no figures"
[ "$(grep -c 'priority' stderr.txt)" -eq 1 ] || fail "not one line on the priority"
grep -qx "charpos: Could not raise the priority: running at nice $start instead of $asked" stderr.txt ||
  fail "the priority line does not give the nice value obtained and asked for"
python3 -c '
import json, sys
start, asked = int(sys.argv[1]), int(sys.argv[2])
e = json.load(open("run.json"))["environment"]
assert (e["nice_before"], e["nice_asked"], e["nice_obtained"], e["priority_raised"]) == (start, asked, start, False), e
' "$start" "$asked" >json.txt 2>&1 || fail "JSON: $(cat json.txt)"
echo "ok: $(grep priority stderr.txt)"
