#!/bin/sh
# scripts/run.sh and scripts/test.sh (with scripts/build-windows.sh, which
# test.sh runs first): what installing and building print goes
# to standard error, so standard output is the tool's (or the tests') alone;
# both build every target; CMAKE_BUILD_PARALLEL_LEVEL or JOBS sets the jobs.
# The scripts run in a copy of their folder beside the built program, with
# install-deps.sh, cmake and ctest stood in for by stubs that note their
# arguments and chatter on standard output as the real ones do.
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
. "$(dirname "$0")/common.sh"

mkdir -p tree/scripts tree/build/bin stubs
cp "$source_dir/scripts/run.sh" "$source_dir/scripts/test.sh" "$source_dir/scripts/jobs.sh" \
  "$source_dir/scripts/build-windows.sh" tree/scripts/
ln -s "$exe" tree/build/bin/charpos
cat >tree/scripts/install-deps.sh <<'STUB'
#!/bin/sh
echo "Reading package lists... Done"
STUB
for tool in cmake ctest; do
  cat >stubs/$tool <<STUB
#!/bin/sh
echo "$tool \$*" >>"$work/calls.txt"
echo "[100%] Built target charpos ($tool)"
STUB
done
chmod +x tree/scripts/install-deps.sh stubs/cmake stubs/ctest

# run_script SCRIPT ARGUMENT...: sets $code; stdout.txt, stderr.txt, calls.txt.
run_script() {
  : >calls.txt
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_RUNTIME_DIR PATH="$work/stubs:$PATH" \
    "$@" >stdout.txt 2>stderr.txt || code=$?
}

run_script env -u CMAKE_BUILD_PARALLEL_LEVEL -u JOBS tree/scripts/run.sh --list
[ "$code" -eq 0 ] || fail "run.sh --list: exit code $code"
[ "$(wc -l <stdout.txt)" -eq 80 ] || fail "run.sh --list printed $(wc -l <stdout.txt) lines, not the 80 rows"
[ -z "$(grep -v "^[0-9]*${tab}CharPos_" stdout.txt)" ] || fail "run.sh --list printed more than rows"
grep -q 'Reading package lists' stderr.txt || fail "install-deps.sh's output is not on standard error"
grep -q 'Built target charpos (cmake)' stderr.txt || fail "the build's output is not on standard error"
grep -qx "cmake --build $work/tree/build -j$(nproc)" calls.txt ||
  fail "run.sh does not build every target with one job per processor: $(cat calls.txt)"

run_script env -u CMAKE_BUILD_PARALLEL_LEVEL JOBS=3 tree/scripts/run.sh --list
grep -qx "cmake --build $work/tree/build -j3" calls.txt || fail "JOBS=3: $(cat calls.txt)"
run_script env CMAKE_BUILD_PARALLEL_LEVEL=5 JOBS=3 tree/scripts/run.sh --list
grep -qx "cmake --build $work/tree/build -j5" calls.txt || fail "CMAKE_BUILD_PARALLEL_LEVEL=5: $(cat calls.txt)"
for bad in 0 x 2x; do
  run_script env -u CMAKE_BUILD_PARALLEL_LEVEL JOBS=$bad tree/scripts/run.sh --list
  [ "$code" -eq 2 ] || fail "JOBS=$bad: exit code $code"
  grep -q "at least 1, not '$bad'" stderr.txt || fail "JOBS=$bad: $(cat stderr.txt)"
  [ ! -s calls.txt ] || fail "JOBS=$bad still built"
done

run_script env -u CMAKE_BUILD_PARALLEL_LEVEL JOBS=4 tree/scripts/test.sh
[ "$code" -eq 0 ] || fail "test.sh: exit code $code"
[ "$(cat stdout.txt)" = "[100%] Built target charpos (ctest)" ] || fail "test.sh's standard output holds more than ctest's"
grep -q 'Reading package lists' stderr.txt || fail "test.sh: install-deps.sh's output is not on standard error"
grep -qx 'cmake --build build -j4' calls.txt || fail "test.sh does not build every target with JOBS=4: $(cat calls.txt)"
grep -qx 'ctest --output-on-failure -j4' calls.txt || fail "test.sh's ctest does not take JOBS=4: $(cat calls.txt)"
grep -qx 'cmake --build build-windows -j4' calls.txt ||
  fail "test.sh does not cross-build charpos.exe for the Windows tests with JOBS=4: $(cat calls.txt)"
echo "ok"
