#!/bin/sh
# One case of charpos.exe under Wine, in a fresh temporary folder:
#   wine_cases.sh CHARPOS_EXE LINUX_CHARPOS CASE
# Exit code 77 (skipped) when Wine or charpos.exe is missing, with the reason.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
scripts=$(cd "$here/../../scripts" && pwd)
exe="$1"
linux="$2"
case="$3"
if ! command -v wine >/dev/null 2>&1; then
  echo "SKIPPED: wine is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
if [ ! -f "$exe" ]; then
  echo "SKIPPED: $exe is not built (scripts/build-windows.sh builds it)"
  exit 77
fi
# The build folder's own prefix, quiet, made without asking for Wine's .NET
# and HTML engines (nothing here needs them), and without a display.
WINEPREFIX="$(cd "$(dirname "$exe")/.." && pwd)/wineprefix"
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY
# The end-to-end scripts' fresh folder, $cr, $tab and fail.
. "$here/../e2e/common.sh"

# Runs charpos.exe; sets $code, standard output without its CRs in stdout.txt.
run_exe() {
  # Wine's own loader (a Linux process) has been seen to die of SIGSEGV
  # while the program ends, rarely and only on a busy machine, after the
  # program had written all it had to say; its wrapper script then adds
  # "Segmentation fault" and exits 139. That is Wine's crash, not one the
  # program reports, so such a run is made again (twice at most) and said
  # in the test's log; a crash of the program itself ends otherwise.
  local attempt
  for attempt in 1 2 3; do
    code=0
    # $ends_within, when set, is how long the program may take before it
    # counts as hung: it is ended then, exit code 124.
    ${ends_within:+timeout -k 10 "$ends_within"} wine "$exe" "$@" >raw.txt 2>stderr.txt || code=$?
    if [ "$code" -eq 139 ] && [ "$(tail -n 1 stderr.txt)" = "Segmentation fault" ] && [ "$attempt" -lt 3 ]; then
      echo "note: Wine's loader crashed at the end of 'charpos.exe $*'; running it again" >&2
      continue
    fi
    break
  done
  tr -d '\r' <raw.txt >stdout.txt
}

# The report file names, from -C in a folder without them.
report_names() {
  run_exe -C
  validation=$(sed -n 's/^charpos: no report file to delete: neither \(.*_Validation_.*\) nor \(.*_Benchmark_.*\) exists\.\r*$/\1/p' stderr.txt)
  benchmark=$(sed -n 's/^charpos: no report file to delete: neither \(.*_Validation_.*\) nor \(.*_Benchmark_.*\) exists\.\r*$/\2/p' stderr.txt)
  [ -n "$validation" ] && [ -n "$benchmark" ] || fail "-C did not name the report files"
}

# Every line of the file ends in CR LF.
crlf_only() {
  [ "$(grep -c "$cr\$" "$1")" -eq "$(wc -l <"$1")" ] || fail "$1 has lines without CR LF"
}

case "$case" in
  prefix)
    wine cmd /c exit >/dev/null 2>&1 || true
    [ -d "$WINEPREFIX" ] || fail "no Wine prefix at $WINEPREFIX"
    ;;
  list)
    run_exe --list
    [ "$code" -eq 0 ] || fail "exit code $code"
    [ "$(wc -l <stdout.txt)" -eq 80 ] || fail "not 80 rows"
    [ "$(cut -f1 stdout.txt | tail -n 1)" = 80 ] || fail "the last row is not number 80"
    ;;
  validate | check)
    run_exe "--$case" '*'
    [ "$code" -eq 0 ] || fail "exit code $code"
    [ "$(grep -c "^CharPos_[^$tab]*${tab}Passed\$" stdout.txt)" -eq 80 ] || fail "not 80/80 Passed"
    # Patterns pick the same rows as on Linux.
    for pattern in 'CharPos_WQB_SSE?_1_[!cd]' 'CharPos_*IA32*' '*_[b-c]' 'CharPos_Nox_Hll_1_a'; do
      run_exe "--$case" "$pattern"
      "$linux" "--$case" "$pattern" 2>/dev/null | cut -f1 >linux-rows.txt || true
      cut -f1 stdout.txt | cmp -s - linux-rows.txt || fail "'$pattern' picks other rows than on Linux"
    done
    # A pattern that matches nothing gets the same suggestion (in another
    # case, a shorter prefix) as on Linux.
    for pattern in 'charpos_wqb_sse2_1_[a-b]' 'CharPos_Nope*' 'charpos_nox_hll_1_a'; do
      run_exe "--$case" "$pattern"
      tr -d '\r' <stderr.txt >windows-err.txt
      "$linux" "--$case" "$pattern" >/dev/null 2>linux-err.txt || true
      cmp -s windows-err.txt linux-err.txt || fail "'$pattern': other words than on Linux: $(cat windows-err.txt)"
    done
    ;;
  bench)
    run_exe --bench CharPos_WQB_SSE2_1_a --runs 2 --budget 0.2
    [ "$code" -eq 0 ] || fail "exit code $code"
    [ "$(wc -l <stdout.txt)" -eq 2 ] || fail "not a header line and one row"
    tail -n 1 stdout.txt | grep -qE "^CharPos_WQB_SSE2_1_a${tab}[0-9A-F]${tab}[0-9]+\.[0-9]+${tab}" ||
      fail "the row holds no figures"
    ;;
  report_files)
    report_names
    run_exe -V
    [ "$code" -eq 0 ] || fail "exit code $code of -V"
    run_exe -V
    [ "$code" -eq 0 ] || fail "exit code $code of the second -V"
    crlf_only "$validation"
    # Two blocks: two header lines, 80 rows and an empty line each.
    [ "$(wc -l <"$validation")" -eq 166 ] || fail "$validation does not hold two blocks"
    [ "$(grep -c "${tab}Passed$cr\$" "$validation")" -eq 160 ] ||
      fail "not 2 x 80 Passed in $validation: $(grep "^CharPos_" "$validation" | grep -v "${tab}Passed$cr\$" | head -n 5)"
    run_exe -B
    [ "$code" -eq 0 ] || fail "exit code $code of -B"
    crlf_only "$benchmark"
    [ "$(grep -c "^CharPos_[^$tab]*${tab}[0-9A-F]${tab}[0-9]" "$benchmark")" -eq 80 ] ||
      fail "not 80 timed rows: $(grep "^CharPos_" "$benchmark" | grep -v "^CharPos_[^$tab]*${tab}[0-9A-F]${tab}[0-9]" | head -n 5)"
    # The Linux build reads what the Windows build wrote.
    mkdir handed-in
    cp "$benchmark" handed-in/
    code=0
    "$linux" --standings handed-in >standings.txt 2>standings-err.txt || code=$?
    [ "$code" -eq 0 ] || fail "exit code $code of the Linux build's --standings: $(head -n 5 standings-err.txt)"
    target=$(echo "$benchmark" | sed 's/^CharPos_[^_]*_Benchmark_\(.*\)\.txt$/\1/')
    [ "$(grep -c "^$target$tab" standings.txt)" -eq 80 ] || fail "--standings did not rank 80 rows of $target"
    # -C deletes both, and says so.
    run_exe /C
    [ "$code" -eq 0 ] || fail "exit code $code of /C"
    [ ! -e "$validation" ] && [ ! -e "$benchmark" ] || fail "/C left a report file"
    grep -q "^charpos: deleted $benchmark\.$cr*\$" stderr.txt || fail "/C did not name what it deleted"
    ;;
  standings)
    # The Windows build ranks handed-in results as the Linux build does:
    # the same tables on standard output and in the JSON export (where the
    # files read are named with Windows' separators).
    exe_windows=$exe
    exe=$linux
    . "$here/../e2e/standings_fixture.sh"
    make_standings_fixture results
    exe=$exe_windows
    code=0
    "$linux" --standings results --json linux.json >linux.txt 2>linux-err.txt || code=$?
    linux_code=$code
    run_exe --standings results --json windows.json
    [ "$code" -eq "$linux_code" ] || fail "exit code $code, the Linux build's $linux_code"
    diff linux.txt stdout.txt >&2 || fail "the tables differ from the Linux build's"
    python3 -c '
import json, sys
def slashes(x):
    if isinstance(x, dict): return {k: slashes(v) for k, v in x.items()}
    if isinstance(x, list): return [slashes(v) for v in x]
    return x.replace("\\", "/") if isinstance(x, str) else x
a, b = (json.load(open(f)) for f in sys.argv[1:])
sys.exit(0 if a == slashes(b) else 1)' linux.json windows.json || fail "the JSON exports differ"
    ;;
  file_rules)
    report_names
    # A folder of the report file's name is refused, named, before the run.
    mkdir "$validation"
    run_exe -V
    [ "$code" -eq 1 ] || fail "exit code $code with a folder as the report file"
    grep -q "$validation" stderr.txt || fail "the folder is not named"
    grep -q "Passed" stderr.txt && fail "the run went on"
    rmdir "$validation"
    # The old bytes stay as they are, even without a line end.
    printf 'kept\r\nlast line without end' >"$validation"
    cp "$validation" before.txt
    run_exe -V
    [ "$code" -eq 0 ] || fail "exit code $code of -V after old lines"
    cmp -n "$(wc -c <before.txt)" before.txt "$validation" || fail "the old bytes changed"
    sed -n 2p "$validation" | grep -q "^last line without end$cr\$" || fail "the old last line was not ended with CR LF"
    # A read-only report file is refused before the run.
    attrib_file=$(printf '%s' "$validation")
    wine cmd /c attrib +r "$attrib_file" >/dev/null 2>&1
    run_exe -V
    [ "$code" -eq 1 ] || fail "exit code $code with a read-only report file"
    grep -q "$validation" stderr.txt || fail "the read-only file is not named"
    wine cmd /c attrib -r "$attrib_file" >/dev/null 2>&1
    ;;
  counts)
    # No way to count here: each row named with the reason, exit code 1.
    run_exe --counts CharPos_WQB_SSE2_1_a
    [ "$code" -eq 1 ] || fail "exit code $code"
    grep -q "CharPos_WQB_SSE2_1_a not counted: the Windows build has no way to count" stderr.txt || fail "no reason given"
    ;;
  no_window)
    # Without -V or -B the program says there is no window: exit code 2,
    # or 0 when -C had something to do (here: nothing to delete).
    for switches in "" -C; do
      run_exe $switches
      [ "$code" -eq "$([ -z "$switches" ] && echo 2 || echo 0)" ] || fail "exit code $code with '$switches'"
      grep -q "^charpos: this build for Windows has no window\.$cr*\$" stderr.txt || fail "no word that there is no window"
    done
    ;;
  package)
    "$scripts/package-windows.sh" "$work/charpos.zip" 2>stderr.txt || fail "package-windows.sh failed"
    unzip -q charpos.zip
    folder=$(ls -d charpos-*-windows-x86)
    for f in charpos.exe benchmark-bench.exe README.md docs/windows.md examples/charpos_example.S; do
      [ -f "$folder/$f" ] || fail "the zip holds no $f"
    done
    # Nothing but the system's DLLs: it runs from the unpacked folder alone.
    code=0
    wine "$folder/charpos.exe" --version >stdout.txt 2>stderr.txt || code=$?
    [ "$code" -eq 0 ] && grep -q "^charpos [0-9]" stdout.txt || fail "the unpacked charpos.exe does not run"
    ;;
  own_candidates)
    # A file that is no DLL is refused, named, before anything runs.
    printf 'not a library' >mine.dll
    run_exe --candidate mine.dll --list
    [ "$code" -eq 2 ] || fail "exit code $code for a file that is no DLL"
    grep -q "mine.dll: is not a DLL" stderr.txt || fail "the file is not named with the reason"
    # Each row in its runner process: the right one passes, the others fail
    # with their reason, and the run goes on past each.
    dll="$(cd "$(dirname "$exe")/../owncandidates" && pwd)/windows-candidates.dll"
    [ -f "$dll" ] || fail "no $dll"
    for command in validate check; do
      run_exe --candidate "$dll" "--$command" 'CharPos_Win_*'
      [ "$code" -eq 1 ] || fail "--$command: exit code $code"
      for expected in \
          "CharPos_Win_Right${tab}Passed" \
          "CharPos_Win_Faults${tab}Failed${tab}.*Access violation at address 00000010" \
          "CharPos_Win_Hangs${tab}Failed${tab}.*Candidate did not return within 10 s" \
          "CharPos_Win_BreaksEbx${tab}Failed${tab}.*EBX.* not preserved"; do
        grep -q "^$expected" stdout.txt || fail "--$command: no line '$expected'"
      done
    done
    # And it is timed there.
    run_exe --candidate "$dll" --bench CharPos_Win_Right --runs 2 --budget 0.2
    [ "$code" -eq 0 ] || fail "--bench: exit code $code"
    tail -n 1 stdout.txt | grep -qE "^CharPos_Win_Right${tab}[0-9A-F]${tab}[0-9]+\.[0-9]+${tab}" || fail "no figures"
    ;;
  long_frame)
    # A routine that announces a record of 8 MiB on its runner's pipe and
    # sends nothing more of it (tests/windows/HostileCandidates.c, built
    # here): the row fails with the reason and the run ends, instead of
    # waiting for the rest for good.
    cc=$(command -v i686-w64-mingw32-gcc-posix || command -v i686-w64-mingw32-gcc || true)
    if [ -z "$cc" ]; then
      echo "SKIPPED: no MinGW-w64 C compiler (scripts/install-deps.sh installs it)"
      exit 77
    fi
    "$cc" -O2 -shared -static-libgcc -o hostile.dll "$here/HostileCandidates.c" || fail "cannot build hostile.dll"
    ends_within=120
    run_exe --candidate hostile.dll --validate CharPos_Win_LongFrame CharPos_Nox_Hll_1_a
    ends_within=
    [ "$code" -ne 124 ] || fail "still waiting after 120 s"
    [ "$code" -eq 1 ] || fail "exit code $code: $(head -n 5 stderr.txt)"
    grep -q "^CharPos_Win_LongFrame${tab}Failed${tab}.*its runner process did not send a whole record within 15 s" stdout.txt ||
      fail "no line with the reason: $(cat stdout.txt)"
    # The run went on past it.
    grep -q "^CharPos_Nox_Hll_1_a${tab}Passed\$" stdout.txt || fail "the next row was not validated"
    ;;
  unfit_names)
    # A DLL whose export table names a row with CR, LF and ESC bytes (the
    # name patched into the built file): refused before anything runs, the
    # name shown escaped, no raw control byte printed.
    cc=$(command -v i686-w64-mingw32-gcc-posix || command -v i686-w64-mingw32-gcc || true)
    if [ -z "$cc" ]; then
      echo "SKIPPED: no MinGW-w64 C compiler (scripts/install-deps.sh installs it)"
      exit 77
    fi
    cat >names.c <<'SOURCE'
#include <stdint.h>
#define ROW __declspec(dllexport) __attribute__((regparm(2))) int32_t
ROW CharPos_Fine_1(uint32_t chr, const char* str) { (void)chr; (void)str; return 0; }
ROW CharPos_InjQQQ_1(uint32_t chr, const char* str) { (void)chr; (void)str; return 0; }
SOURCE
    "$cc" -O2 -s -shared -static-libgcc -o names.dll names.c || fail "cannot build names.dll"
    perl -0777 -pi -e 's/CharPos_InjQQQ_1/CharPos_Inj\r\n\e_1/g' names.dll
    grep -q "$(printf 'CharPos_Inj\r')" names.dll || fail "the name was not patched into names.dll"
    run_exe --candidate names.dll --list
    [ "$code" -eq 2 ] || fail "exit code $code for a row name with control bytes"
    grep -qF 'names.dll: exports a function named "CharPos_Inj\r\n\x1b_1", which cannot be a row' stderr.txt ||
      fail "the name is not refused, shown escaped: $(cat stderr.txt)"
    ! grep -q "$(printf '\033')" stdout.txt stderr.txt || fail "a raw ESC byte was printed"
    ! grep -q '^CharPos_Fine_1' stdout.txt || fail "the file's other rows were listed"
    ;;
  *)
    fail "no case $case"
    ;;
esac
