#!/bin/sh
# What a user's routine does to its runner process fails that row with the
# reason named; the other rows are still done (a correct routine in the same
# file passes), the exit code is 1, and no process of the run outlives it.
#   runner_misbehaving.sh CHARPOS OBJECTS_FOLDER MODE
# MODE: validate, check, bench or batch (-V without a display) on the table of
# misbehaving routines; slow (too slow and not returning, with a small row
# budget); init (initialisations that crash, loop or end the process);
# interrupt (Ctrl-C while a runner works).
objects="$2"
mode="$3"
. "$(dirname "$0")/common.sh"
misbehaving="$objects/libmisbehaving.so"
[ -f "$misbehaving" ] || fail "test object $misbehaving is missing"

# Every process of the run carries this in its environment: the runners and
# whatever the routines started. None may be left once the program ended.
mark="charpos-e2e-$$-$(date +%s%N)"
run_marked() {
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR CHARPOS_E2E_MARK="$mark" "$exe" "$@" \
    >stdout.txt 2>stderr.txt || code=$?
  sleep 0.2
  left=$(grep -lsF "CHARPOS_E2E_MARK=$mark" /proc/[0-9]*/environ 2>/dev/null | sed 's,/proc/\([0-9]*\)/.*,\1,' || true)
  if [ -n "$left" ]; then
    ps -o pid,ppid,pgid,args -p "$(echo $left | tr ' ' ',')" >&2 || true
    kill -9 $left 2>/dev/null || true
    fail "processes of the run are left: $left"
  fi
}

# name TAB the reason's words (an extended regular expression)
# Abort, int3 and a reset handler the runner survives (the fault handler
# recovers the first two inside the routine, the check after the test finds
# the third and puts the tool's handler back); the rest end or break it.
table="CharPos_Bad_Abort${tab}Aborted \(SIGABRT\)
CharPos_Bad_BlocksSegvThenFaults${tab}^killed by SIGSEGV\$
CharPos_Bad_EndsCallingThread${tab}^ended the thread that called it
CharPos_Bad_ExitFromThread${tab}^ended its process with exit code 3\$
CharPos_Bad_ExitGroupZero${tab}^ended its process with exit code 0\$
CharPos_Bad_Fork${tab}^killed by SIGSYS: it tried to start a process of its own \(fork\)
CharPos_Bad_Int3${tab}Breakpoint trap
CharPos_Bad_LeavesThread${tab}^left a thread of its own running
CharPos_Bad_ResetsSegvHandler${tab}SIGSEGV handler changed from the tool's to SIG_DFL
CharPos_Bad_ThreadFaultsLater${tab}^killed by SIGSEGV in a thread it started\$
CharPos_Bad_WildWrites${tab}."

# Each row of the table: its reason in the text `lines` holds after "NAME<sep>".
expect_reasons() {
  file="$1"
  sep="$2"
  echo "$table" | while IFS="$tab" read -r name reason; do
    line=$(grep -F "$name$sep" "$file" | head -n 1)
    [ -n "$line" ] || fail "no line for $name in $file"
    why=${line#*"$name$sep"}
    echo "$why" | grep -qE "$reason" || fail "$name: '$why' does not say $reason"
  done
}

case "$mode" in
  validate | check)
    run_marked --candidate "$misbehaving" "--$mode" 'CharPos_Bad_*' CharPos_Correct
    [ "$code" -eq 1 ] || fail "exit code $code of --$mode"
    expect_reasons stdout.txt "${tab}Failed${tab}"
    grep -qx "CharPos_Correct${tab}Passed" stdout.txt || fail "the correct routine did not pass"
    [ "$(wc -l <stdout.txt)" -eq 12 ] || fail "not one line per row"
    ;;
  bench)
    # The timing of the rows that got that far is not the point here: a
    # built-in row stands for the rows still done.
    # Validated first, in the runner; then, without that, timed there.
    for way in validated timed; do
      if [ "$way" = validated ]; then
        run_marked --candidate "$misbehaving" --bench 'CharPos_Bad_*' CharPos_WQB_SSE2_1_a --runs 2
        said=" Failed validation: "
      else
        run_marked --candidate "$misbehaving" --bench 'CharPos_Bad_*' CharPos_WQB_SSE2_1_a --runs 2 --no-validate
        said=" failed in its warm-up run: "
      fi
      [ "$code" -eq 1 ] || fail "exit code $code of --bench ($way)"
      expect_reasons stderr.txt "$said"
      grep -qE "^CharPos_WQB_SSE2_1_a${tab}[0-9A-F](${tab}[0-9.]+){8}${tab}2${tab}[0-9.]*${tab}(yes|no)${tab}[0-9.]+${tab}[0-9.]*\$" stdout.txt ||
        fail "the built-in row was not timed ($way)"
      [ "$(grep -cE "^CharPos_Bad_[A-Za-z0-9]+${tab}[0-9A-F]${tab}{13}\$" stdout.txt)" -eq 11 ] ||
        fail "not every misbehaving row has its empty line ($way)"
    done
    ;;
  batch)
    run_marked --candidate "$misbehaving" -V --json run.json
    [ "$code" -eq 1 ] || fail "exit code $code of -V with rows whose runner failed them"
    # The export carries the reason as the row's failure.
    reason=$(python3 -c 'import json, sys
d = json.load(open("run.json"))
print([c.get("failure", {}).get("reason") for c in d["candidates"] if c["name"] == "CharPos_Bad_ExitGroupZero"][0])')
    [ "$reason" = "ended its process with exit code 0" ] || fail "the export says '$reason'"
    set -- *_Validation_*.txt
    [ $# -eq 1 ] && [ -f "$1" ] || fail "expected one validation file, found: $*"
    [ "$(grep -c "${tab}Passed${cr}\$" "$1")" -eq 81 ] || fail "not 81 Passed lines in $1"
    [ "$(grep -c "^CharPos_Bad_[A-Za-z0-9]*${tab}.${tab}Failed${cr}\$" "$1")" -eq 11 ] || fail "not 11 Failed lines in $1"
    # The reasons of the rows whose runner failed them, on standard error as
    # "NAME failed: reason"; -V counts the others' faults as any other.
    table=$(echo "$table" | grep -v -e WildWrites -e Bad_Abort -e Bad_Int3 -e ResetsSegvHandler)
    expect_reasons stderr.txt " failed: "
    ;;
  slow)
    run_marked --candidate "$objects/libslow.so" --row-time-limit 1 --validate 'CharPos_Slow_[NT]*'
    [ "$code" -eq 1 ] || fail "exit code $code"
    grep -qx "CharPos_Slow_TwoSecondsACall${tab}Failed${tab}too slow: its validation did not finish within 1 s .*" stdout.txt ||
      fail "the slow routine is not said to be too slow"
    grep -q "^CharPos_Slow_NeverReturns${tab}Failed${tab}Candidate did not return within 10 s" stdout.txt ||
      fail "the routine that does not return is not said so"
    run_marked --candidate "$objects/libslow.so" --row-time-limit 1 --check CharPos_Slow_TwoSecondsACall CharPos_Slow_Correct
    [ "$code" -eq 1 ] || fail "exit code $code of --check"
    grep -qx "CharPos_Slow_TwoSecondsACall${tab}Failed${tab}too slow: its strict check did not finish within 1 s .*" stdout.txt ||
      fail "the slow routine's check is not said to be too slow"
    grep -qx "CharPos_Slow_Correct${tab}Passed" stdout.txt || fail "the correct routine did not pass"
    ;;
  init)
    for case in "crashes${tab}its initialisation code was killed by SIGSEGV (Segmentation fault) while the file was loading" \
                "exits${tab}its initialisation ended its process with exit code 0" \
                "loops${tab}its initialisation did not finish within 10 s"; do
      which=${case%%"$tab"*}
      reason=${case#*"$tab"}
      file="$objects/libinit$which.so"
      run_marked --candidate "$file" --validate CharPos_Initialisation_Row CharPos_QZV_Hll_1_a
      [ "$code" -eq 1 ] || fail "exit code $code for $file"
      grep -qx "CharPos_Initialisation_Row${tab}Failed${tab}$reason" stdout.txt || fail "$which: not '$reason'"
      grep -qx "CharPos_QZV_Hll_1_a${tab}Passed" stdout.txt || fail "$which: the built-in row was not done"
      grep -qxF "charpos: $file: $reason; its rows fail" stderr.txt || fail "$which: the file is not named"
    done
    ;;
  interrupt)
    # Ctrl-C while a runner works on a row: the run stops as it does between
    # the tool's own tests, and the runner goes with it. SIGTERM stands in
    # for it: a shell starts a background job with SIGINT ignored.
    env -u DISPLAY -u WAYLAND_DISPLAY CHARPOS_E2E_MARK="$mark" "$exe" --candidate "$objects/libslow.so" \
      --validate CharPos_Slow_TwoSecondsACall >stdout.txt 2>stderr.txt &
    tool=$!
    sleep 1
    kill -TERM "$tool"
    code=0
    wait "$tool" || code=$?
    [ "$code" -eq 130 ] || [ "$code" -eq 143 ] || fail "exit code $code after SIGTERM"
    # Stopped inside the row, not after its budget ran out.
    ! grep -q "CharPos_Slow_TwoSecondsACall${tab}Failed" stdout.txt || fail "the row ran on to its end after SIGTERM"
    sleep 0.2
    left=$(grep -lsF "CHARPOS_E2E_MARK=$mark" /proc/[0-9]*/environ 2>/dev/null || true)
    [ -z "$left" ] || fail "processes of the run are left after Ctrl-C: $left"
    ;;
  *) fail "unknown mode $mode" ;;
esac
echo "ok: $mode"
