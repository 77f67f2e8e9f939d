#!/bin/sh
# "charpos --standings" over a folder of four targets' results: both
# sections on standard output, the files asked for, and the exit codes for
# something skipped (1), nothing usable or bad usage (2).
#   standings_headless.sh CHARPOS OBJECTS_FOLDER
objects="$2"
. "$(dirname "$0")/common.sh"
. "$(dirname "$0")/standings_fixture.sh"
make_standings_fixture results
run_headless --standings results --json st.json --csv st.csv --html page.html --mine 'CharPos_Own_*'
[ "$code" -eq 1 ] || fail "exit code $code with a note file among the results"
grep -q "^charpos: results/notes.txt: neither a report file nor an export of charpos, skipped$" stderr.txt ||
  fail "the note file is not named"
# Then one line per machine with its files: the old export joined the first
# AMD_64 machine by its processor, the export alone made the Yonah machine.
grep -q "^charpos: machine 1 (AMD_64): AMD Athlon(tm) 64 Processor 3200+, tool version 5.2.0: from \
results/AMD_64/CharPos_5.2.0_Benchmark_AMD_64.txt, results/AMD_64/bench.json$" stderr.txt ||
  fail "the first machine is not named with its files"
grep -q "^charpos: machine 5 (Yonah): Genuine Intel(R) CPU T2300 @ 1.66GHz, tool version 5.2.0: from \
results/Yonah/bench-yonah.json$" stderr.txt || fail "the export alone was not placed on its target"
[ "$(wc -l <stderr.txt)" -eq 6 ] || fail "standard error holds more than the note file and five machines"
head -n 1 stdout.txt |
  grep -qx "target${tab}rank${tab}candidate${tab}figure${tab}times_best${tab}machines${tab}kind${tab}in_overall${tab}mine" ||
  fail "no header line for the targets"
for target in AMD_64 Dothan Blended_SSE2_Intel_F6_M15 Yonah; do
  [ "$(grep -c "^$target$tab" stdout.txt)" -eq "$([ $target = Dothan ] && echo 78 || echo 82)" ] ||
    fail "not one row per candidate on $target"
  grep -q "^$target${tab}1${tab}[^$tab]*${tab}[0-9.]*${tab}1.000$tab" stdout.txt || fail "$target has no best at 1.000"
  # One kind per target: the steadier figure only where every row has it.
  [ "$(grep "^$target$tab" stdout.txt | cut -f7 | sort -u)" = "$([ $target = Yonah ] && echo stable || echo value)" ] ||
    fail "$target mixes kinds of figure"
done
grep -q "^AMD_64${tab}[0-9]*${tab}CharPos_[^$tab]*${tab}[0-9.]*${tab}[0-9.]*${tab}2${tab}value${tab}yes$tab$" stdout.txt ||
  fail "the rows of AMD_64 do not stand on its two machines"
grep -q "^Yonah${tab}[0-9]*${tab}CharPos_Own_Slow_1_a${tab}[0-9.]*${tab}[0-9.]*${tab}1${tab}stable${tab}yes${tab}mine$" \
  stdout.txt || fail "the user's row is not marked"
grep -qx "rank${tab}candidate${tab}score${tab}targets${tab}counted_targets${tab}mine" stdout.txt || fail "no overall section"
# The four candidates missing on Dothan come last overall.
[ "$(tail -n 4 stdout.txt | cut -f2 | sed 's/_[a-d]$//' | sort -u)" = "CharPos_QZV_Hll_1" ] ||
  fail "the candidates missing on a target are not ranked after the others"
[ "$(tail -n 5 stdout.txt | head -n 1 | cut -f4,5)" = "4${tab}4" ] ||
  fail "the last candidate on every target is not fifth from the end"
grep -q "^[0-9]*${tab}CharPos_Own_Fast_1_a${tab}1.000${tab}4${tab}4${tab}mine$" stdout.txt ||
  fail "the user's fast row is not first on every target"
for f in st.json st.csv st-overall.csv page.html; do [ -s "$f" ] || fail "$f was not written"; done
python3 -c '
import json
d = json.load(open("st.json"))
assert [t["target"] for t in d["targets"]] == ["AMD_64", "Blended_SSE2_Intel_F6_M15", "Dothan", "Yonah"], d["targets"]
assert len(d["overall"]) == 82 and d["overall"][0]["rank"] == 1
assert d["counted_targets"] == 4 and all(t["counted"] for t in d["targets"])
assert [m["files"] for m in d["targets"][0]["machines"]][0] == ["results/AMD_64/CharPos_5.2.0_Benchmark_AMD_64.txt",
                                                               "results/AMD_64/bench.json"]
' >json.txt 2>&1 || fail "JSON: $(cat json.txt)"

# By a coarser group as well: the two vendors.
run_headless --standings results --group vendor --csv gr.csv
[ "$code" -eq 1 ] || fail "exit code $code with --group"
grep -qx "vendor${tab}rank${tab}candidate${tab}figure${tab}times_best${tab}machines${tab}kind${tab}mine" stdout.txt ||
  fail "no group section"
[ "$(grep -c "^GenuineIntel$tab" stdout.txt)" -eq 82 ] && [ "$(grep -c "^AuthenticAMD$tab" stdout.txt)" -eq 82 ] ||
  fail "not one row per candidate and vendor"
[ -s gr-groups.csv ] || fail "no CSV of the groups"
run_headless --standings results --group colour
[ "$code" -eq 2 ] && grep -q "^charpos: --group takes vendor, family or features, not 'colour'" stderr.txt ||
  fail "a grouping that is none is taken: $(cat stderr.txt)"

# Without --mine the rows of the --candidate files are the user's.
mkdir own
printf '%s\r\n' '[24.12.2026 10:00:00] Running "charpos" benchmark version 5.2.0 with compiler settings: "R- Q- O+".' \
  'OS: "Debian". CPU :"X (GenuineIntel, type 0, family 6, model D, stepping 8), 1729.0 MHz / Intel MMX".' \
  "CharPos_Beta${tab}0${tab}150" "CharPos_QZV_Hll_1_a${tab}0${tab}200" "CharPos_Alpha${tab}0${tab}300" "" \
  >own/CharPos_5.2.0_Benchmark_Dothan.txt
run_headless --candidate "$objects/libseveral.so" --standings own
[ "$code" -eq 0 ] || fail "exit code $code with a --candidate file"
grep -qx "charpos: Dothan: not in the overall score: 3 candidates stand on it, fewer than 40" stderr.txt ||
  fail "the target too sparse to count is not said"
[ "$(grep "${tab}mine$" stdout.txt | grep -o 'CharPos_[A-Za-z_0-9]*' | sort | tr '\n' ' ')" = \
  "CharPos_Alpha CharPos_Beta " ] || fail "the rows of the --candidate file are not marked: $(cat stdout.txt)"
rm -r own

# Run again with its files among the results: they are no input of the run.
run_headless --standings results --html results/page.html --json results/st.json --csv results/st.csv
run_headless --standings results --html results/page.html --json results/st.json --csv results/st.csv
[ "$code" -eq 1 ] && [ "$(wc -l <stderr.txt)" -eq 6 ] || fail "the run's own files were read: $(cat stderr.txt)"
rm results/page.html results/st*.*

# The same block twice (a copy in another folder) counts once.
cp -r results/Dothan results/Dothan-copy
run_headless --standings results/Dothan results/Dothan-copy
[ "$code" -eq 0 ] || fail "exit code $code for a copy"
grep -q "^Dothan${tab}1${tab}.*${tab}1${tab}value${tab}yes$tab$" stdout.txt || fail "the copy counted as a second machine"

# Nothing usable, and bad usage.
mkdir empty
run_headless --standings empty
[ "$code" -eq 2 ] || fail "exit code $code for an empty folder"
grep -q "^charpos: empty: a folder without report files or exports" stderr.txt || fail "the empty folder is not named"
grep -q "^charpos: no usable benchmark block or export in empty; nothing to rank.$" stderr.txt || fail "nothing said"
for usage in "--html page.html --list" "--standings results --bench CharPos_QZV_Hll_1_a" "--standings" \
  "--mine CharPos_* --list"; do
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
