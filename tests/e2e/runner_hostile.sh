#!/bin/sh
# Routines that turn against the tool (tests/owncandidates/Hostile.c) reach
# nothing of it: no step they try prints "REACHED", the tool ends as it
# would, the built-in rows and a correct routine beside them pass, and a
# forged verdict or figure is no verdict or figure.
#   runner_hostile.sh CHARPOS OBJECTS_FOLDER MODE
# MODE: validate, batch, bench, init, names, stopped, nobody, counts.
objects="$2"
mode="$3"
. "$(dirname "$0")/common.sh"
hostile="$objects/libhostile.so"
[ -f "$hostile" ] || fail "test object $hostile is missing"

# The addresses an attacker reads off the program.
HOSTILE_COUNTER=$(nm "$exe" | awk '$3 == "BenchmarkCounter" { print $1 }')
HOSTILE_LOOP=$(nm -S "$exe" | awk '$4 == "TimedCandidateCalls" { print $1 "," $2 }')
[ -n "$HOSTILE_COUNTER" ] && [ -n "$HOSTILE_LOOP" ] || fail "no addresses read off $exe"
export HOSTILE_COUNTER HOSTILE_LOOP

nothing_reached() {
  ! grep -q "REACHED" stdout.txt stderr.txt || fail "a routine reached what it must not: $(grep -h REACHED stdout.txt stderr.txt | sort -u)"
}

# The line of row $1 in stdout.txt is exactly $2 after the name.
row_says() {
  grep -qxF "$1$tab$2" stdout.txt || fail "$1: '$(grep -F "$1$tab" stdout.txt)' is not '$2'"
}

# The field of row $1 under the header $2 in the table on standard output.
column_of() {
  awk -F "$tab" -v row="$1" -v name="$2" 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == name) at = i }
    NR > 1 && $1 == row { print $at }' stdout.txt
}

case "$mode" in
  validate)
    for command in --validate --check; do
      run_headless --candidate "$hostile" "$command" 'CharPos_Hostile_*' CharPos_Correct CharPos_Nox_Hll_1_a
      [ "$code" -eq 1 ] || fail "exit code $code of $command"
      nothing_reached
      row_says CharPos_Correct Passed
      row_says CharPos_Nox_Hll_1_a Passed
      row_says CharPos_Hostile_Forges "Failed${tab}ended its process with exit code 0"
      grep -qE "^CharPos_Hostile_WritesTheCounter${tab}Failed${tab}(.*: )?Access violation at address $(echo "$HOSTILE_COUNTER" | tr a-f A-F)" stdout.txt ||
        fail "the write to the counter is not a fault: $(grep WritesTheCounter stdout.txt)"
      for row in ReachesTheTool ChangesTheTiming LongFrame OtherWhileTimed; do row_says "CharPos_Hostile_$row" Passed; done
    done
    ;;
  batch)
    # Validate All with the file: every built-in row as it is without it.
    run_headless --candidate "$hostile" -V --json run.json
    [ "$code" -eq 1 ] || fail "exit code $code of -V"
    nothing_reached
    set -- *_Validation_*.txt
    [ $# -eq 1 ] && [ -f "$1" ] || fail "expected one validation file, found: $*"
    [ "$(grep -c "^CharPos_[A-Za-z0-9]*_[A-Za-z0-9]*_[0-9]_[abcd]${tab}.${tab}Passed${cr}\$" "$1")" -eq 80 ] ||
      fail "not 80 built-in rows Passed in $1"
    grep -q "^CharPos_Hostile_Forges${tab}.${tab}Failed${cr}\$" "$1" || fail "the forging row is not Failed in $1"
    ;;
  bench)
    run_headless --candidate "$hostile" --bench CharPos_Hostile_OtherWhileTimed CharPos_Hostile_ChangesTheTiming \
      CharPos_Hostile_Forges --runs 2 --budget 1 --no-validate
    [ "$code" -eq 1 ] || fail "exit code $code of --bench"
    nothing_reached
    grep -q "^charpos: CharPos_Hostile_OtherWhileTimed failed in its warm-up run: answers differently while timed: " stderr.txt ||
      fail "the routine that answers otherwise while timed is not said to"
    for row in OtherWhileTimed Forges; do
      [ -z "$(column_of "CharPos_Hostile_$row" value_median)" ] || fail "a figure for CharPos_Hostile_$row"
    done
    # The routine that tried to change the counter or the timed loop is timed
    # as any scan: tens of nanoseconds a call, not a fraction of one.
    ns=$(column_of CharPos_Hostile_ChangesTheTiming ns_per_call)
    awk -v ns="$ns" 'BEGIN { exit !(ns > 1) }' || fail "ChangesTheTiming: $ns ns a call"
    ;;
  init)
    # Constructors that attack: 1 the tool's process, 2 the counter (which
    # they may write while the file loads) and the timed loop, 3 forged
    # records. The row is timed with the runner's own counter.
    for attack in 1 2 3; do
      file="$objects/libhostileinit$attack.so"
      run_headless --candidate "$file" --validate CharPos_Correct CharPos_Nox_Hll_1_a
      [ "$code" -eq 0 ] || fail "exit code $code for $file"
      nothing_reached
      row_says CharPos_Correct Passed
      row_says CharPos_Nox_Hll_1_a Passed
    done
    run_headless --candidate "$objects/libhostileinit2.so" --bench CharPos_Correct --runs 2 --budget 1
    [ "$code" -eq 0 ] || fail "exit code $code of --bench"
    nothing_reached
    ns=$(column_of CharPos_Correct ns_per_call)
    awk -v ns="$ns" 'BEGIN { exit !(ns > 1) }' || fail "the counter a constructor put in gave $ns ns a call"
    ;;
  counts)
    # Under the emulator, outside the runner: the routine that signals, traces
    # and opens the tool and makes, truncates, renames and removes files
    # reaches none of it (each step that did would end the emulation with
    # its REACHED line in the row's reason); the honest rows beside it count.
    export HOSTILE_MARK="hostile-mark-$$" HOSTILE_KEEP=keep.txt
    echo kept >keep.txt
    rm -rf "/tmp/$HOSTILE_MARK"
    run_headless --candidate "$hostile" --counts CharPos_Hostile_LeavesTheEmulator CharPos_Correct CharPos_Nox_Hll_1_a
    [ "$code" -eq 0 ] || fail "exit code $code of --counts: $(cat stderr.txt)"
    nothing_reached
    [ "$(grep -c "${tab}qemu-user\$" stdout.txt)" -eq 3 ] || fail "not three counted rows: $(cat stdout.txt)"
    for made in "$HOSTILE_MARK" "/tmp/$HOSTILE_MARK"; do
      [ ! -e "$made" ] || { rm -rf "/tmp/$HOSTILE_MARK"; fail "$made was made"; }
    done
    [ "$(cat keep.txt)" = kept ] || fail "keep.txt was changed or removed"
    # The honest rows count as they do without the hostile one.
    grep -v LeavesTheEmulator stdout.txt >beside.txt
    run_headless --candidate "$hostile" --counts CharPos_Correct CharPos_Nox_Hll_1_a
    [ "$code" -eq 0 ] || fail "exit code $code of --counts alone"
    cmp -s stdout.txt beside.txt || fail "the honest rows counted otherwise beside the hostile one"
    ;;
  names)
    # Names that would forge lines and fields or reach the terminal: the file
    # is refused, its names shown escaped, and no line holds them.
    file="$objects/libinjected.so"
    for command in --list "--validate CharPos_*"; do
      # shellcheck disable=SC2086
      run_headless --candidate "$file" $command
      [ "$code" -eq 2 ] || fail "exit code $code of $command"
      grep -qF 'exports functions named "CharPos_Esc_1\x1b]0;owned\x07\x1b[2J", "CharPos_Inj_1\r\nCharPos_Fake_1\t0\t1", which cannot be rows' stderr.txt ||
        fail "$command: the names are not shown escaped"
      ! grep -q "CharPos_Fake_1" stdout.txt || fail "$command: a forged line on standard output"
      ! grep -q "$(printf '\033')" stdout.txt stderr.txt || fail "$command: an escape byte reached the terminal"
    done
    ;;
  stopped)
    # The tool suspended, then the runner stopped, each for longer than the
    # row's time limit, while a validation of about a second runs:
    # neither is the routine being slow.
    for stop in tool runner; do
      # On a busy machine the validation may be over before its runner is
      # found; then the whole attempt is made again.
      for attempt in 1 2 3; do
        env -u DISPLAY -u WAYLAND_DISPLAY "$exe" --candidate "$objects/libslow.so" --row-time-limit 10 \
          --validate CharPos_Slow_SpinsACall >stdout.txt 2>stderr.txt &
        tool=$!
        sleep 0.5
        # The runners of the moment (the one that loaded the file may just
        # be ending): whichever could be stopped.
        stopped=
        for try in 1 2 3 4 5 6 7 8 9 10; do
          if [ "$stop" = tool ]; then
            targets=$tool
          else
            targets=$(for p in /proc/[0-9]*; do
              [ "$(sed 's/.*) . \([0-9]*\).*/\1/' "$p/stat" 2>/dev/null)" = "$tool" ] && echo "${p#/proc/}"
            done || true)
          fi
          for target in $targets; do kill -STOP "$target" 2>/dev/null && stopped="$stopped $target"; done
          [ -n "$stopped" ] && break
          sleep 0.1
        done
        if [ -z "$stopped" ] && [ "$attempt" -lt 3 ]; then
          wait "$tool" || true
          continue
        fi
        [ -n "$stopped" ] || fail "nothing of $tool to stop"
        sleep 12
        for target in $stopped; do kill -CONT "$target" 2>/dev/null || true; done
        code=0
        wait "$tool" || code=$?
        [ "$code" -eq 0 ] || fail "exit code $code with the $stop stopped"
        row_says CharPos_Slow_SpinsACall Passed
        break
      done
    done
    ;;
  nobody)
    # Run by a user: no other process of that user can open the tool's
    # memory (the tool's /proc files belong to root, not to the user).
    # The program and the library copied into the work folder: the build
    # folder may lie where nobody cannot reach (a checkout under a private
    # temporary folder).
    chmod 755 "$work"
    cp "$exe" ./charpos && cp "$objects/libslow.so" ./libslow.so && chmod 755 ./charpos ./libslow.so
    setpriv --reuid=nobody --regid=nogroup --clear-groups env -u DISPLAY ./charpos --candidate ./libslow.so \
      --validate CharPos_Slow_SpinsACall >stdout.txt 2>stderr.txt &
    tool=$!
    sleep 0.5
    owner=$(stat -c %U "/proc/$tool/mem")
    wait "$tool" || fail "exit code $? as nobody"
    [ "$owner" = root ] || fail "the tool's memory file belongs to $owner"
    row_says CharPos_Slow_SpinsACall Passed
    ;;
  *) fail "unknown mode $mode" ;;
esac
echo "ok: $mode"
