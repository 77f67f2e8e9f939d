#!/bin/sh
# "charpos --standings" over a folder of three targets' results: both
# sections on standard output, the files asked for, and the exit codes for
# something skipped (1), nothing usable or bad usage (2).
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/standings_fixture.sh"
make_standings_fixture results
run_headless --standings results --json st.json --csv st.csv --html page.html
[ "$code" -eq 1 ] || fail "exit code $code with a note file among the results"
grep -q "^charpos: results/notes.txt: neither a report file nor an export of charpos, skipped$" stderr.txt ||
  fail "the note file is not named"
[ "$(wc -l <stderr.txt)" -eq 1 ] || fail "standard error holds more than the note file"
head -n 1 stdout.txt | grep -qx "target${tab}rank${tab}candidate${tab}figure${tab}times_best${tab}machines${tab}kind" ||
  fail "no header line for the targets"
for target in AMD_64 Dothan Blended_SSE2_Intel_F6_M15; do
  [ "$(grep -c "^$target$tab" stdout.txt)" -eq "$([ $target = Dothan ] && echo 76 || echo 80)" ] ||
    fail "not one row per candidate on $target"
  grep -q "^$target${tab}1${tab}[^$tab]*${tab}[0-9.]*${tab}1.000$tab" stdout.txt || fail "$target has no best at 1.000"
done
grep -q "^AMD_64${tab}[0-9]*${tab}CharPos_[^$tab]*${tab}[0-9.]*${tab}[0-9.]*${tab}2${tab}mixed$" stdout.txt ||
  fail "the steadier figures of the export did not join their machine"
grep -qx "rank${tab}candidate${tab}score${tab}targets" stdout.txt || fail "no overall section"
# The four candidates missing on Dothan come last overall.
[ "$(tail -n 4 stdout.txt | cut -f2 | sed 's/_[a-d]$//' | sort -u)" = "CharPos_QZV_Hll_1" ] ||
  fail "the candidates missing on a target are not ranked after the others"
[ "$(tail -n 5 stdout.txt | head -n 1 | cut -f4)" = 3 ] || fail "the last candidate on every target is not fifth from the end"
for f in st.json st.csv st-overall.csv page.html; do [ -s "$f" ] || fail "$f was not written"; done
python3 -c '
import json
d = json.load(open("st.json"))
assert [t["target"] for t in d["targets"]] == ["AMD_64", "Blended_SSE2_Intel_F6_M15", "Dothan"], d["targets"]
assert len(d["overall"]) == 80 and d["overall"][0]["rank"] == 1
' >json.txt 2>&1 || fail "JSON: $(cat json.txt)"

# Run again with its files among the results: they are no input of the run.
run_headless --standings results --html results/page.html --json results/st.json --csv results/st.csv
run_headless --standings results --html results/page.html --json results/st.json --csv results/st.csv
[ "$code" -eq 1 ] && [ "$(wc -l <stderr.txt)" -eq 1 ] || fail "the run's own files were read: $(cat stderr.txt)"
rm results/page.html results/st*.*

# The same block twice (a copy in another folder) counts once.
cp -r results/Dothan results/Dothan-copy
run_headless --standings results/Dothan results/Dothan-copy
[ "$code" -eq 0 ] || fail "exit code $code for a copy"
grep -q "^Dothan${tab}1${tab}.*${tab}1${tab}value$" stdout.txt || fail "the copy counted as a second machine"

# Nothing usable, and bad usage.
mkdir empty
run_headless --standings empty
[ "$code" -eq 2 ] || fail "exit code $code for an empty folder"
grep -q "^charpos: empty: a folder without report files or exports" stderr.txt || fail "the empty folder is not named"
grep -q "^charpos: no usable benchmark block or export in empty; nothing to rank.$" stderr.txt || fail "nothing said"
for usage in "--html page.html --list" "--standings results --bench CharPos_QZV_Hll_1_a" "--standings"; do
  run_headless $usage
  [ "$code" -eq 2 ] || fail "exit code $code for $usage"
  [ ! -s stdout.txt ] || fail "output for $usage"
done

# A handed-in report file is never written over; a file that cannot be
# written is said before anything is read.
run_headless --standings results --json results/Dothan/CharPos_5.2.0_Benchmark_Dothan.txt
[ "$code" -eq 2 ] || fail "exit code $code for an output over a report file"
grep -q "^charpos: $work/results/Dothan/CharPos_5.2.0_Benchmark_Dothan.txt is named like a report file" stderr.txt ||
  fail "the output over a report file is not refused: $(cat stderr.txt)"
[ "$(head -c 1 results/Dothan/CharPos_5.2.0_Benchmark_Dothan.txt)" = "[" ] || fail "the report file was written over"
run_headless --standings results --html no-such-folder/page.html
[ "$code" -eq 1 ] && [ ! -s stdout.txt ] || fail "exit code $code, or output, for a page that cannot be written"
grep -q "^charpos: cannot .* $work/no-such-folder/page.html: No such file or directory$" stderr.txt ||
  fail "the page that cannot be written is not named: $(cat stderr.txt)"
[ "$(wc -l <stderr.txt)" -eq 1 ] || fail "something was read before the page was refused"

# A file and a folder its reader may not read: named, the rest used.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  chmod 0755 "$work"
  chmod -R a+rX results
  chmod 0000 results/Dothan/CharPos_5.2.0_Benchmark_Dothan.txt results/AMD_64/second
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$exe" --standings results/Dothan results/AMD_64 >stdout.txt 2>stderr.txt || code=$?
  [ "$code" -eq 1 ] || fail "exit code $code with an unreadable file"
  grep -q "^charpos: results/Dothan/CharPos_5.2.0_Benchmark_Dothan.txt: cannot be read (Permission denied), skipped$" \
    stderr.txt || fail "the unreadable file is not named"
  grep -q "^charpos: results/AMD_64/second: cannot be read (Permission denied), skipped$" stderr.txt ||
    fail "the folder that cannot be read is not named"
  grep -q "^AMD_64${tab}1$tab" stdout.txt || fail "the readable files were not used"
fi
echo "ok"
