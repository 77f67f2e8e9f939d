#!/bin/sh
# own_candidate_faults.sh CHARPOS OWNCANDIDATES_DIR
# Files the loader refuses with a word of its own: C++ candidates without
# extern "C" end the program with exit code 2 and one line naming the file,
# before any row runs. Constructors that fault while the file loads (in its
# runner process) keep the file's rows: each fails with the signal named, one
# line at start names the file, and the other rows are still done.
objects=$2
. "$(dirname "$0")/common.sh"

# expect_refusal FILE "the text after 'charpos: FILE: '"
expect_refusal() {
  run_headless --candidate "$1" --list
  [ "$code" -eq 2 ] || fail "exit code $code for $1"
  [ ! -s stdout.txt ] || fail "rows were listed for $1"
  [ "$(cat stderr.txt)" = "charpos: $1: $2" ] || fail "for $1 standard error says: $(cat stderr.txt)"
}

# expect_failed_rows FILE "the reason"
expect_failed_rows() {
  run_headless --candidate "$1" --validate 'CharPos_InitFault_*' CharPos_QZV_Hll_1_a
  [ "$code" -eq 1 ] || fail "exit code $code for $1"
  grep -qxF "charpos: $1: $2; its rows fail" stderr.txt || fail "for $1 standard error says: $(cat stderr.txt)"
  grep -qx "CharPos_InitFault_1${tab}Failed${tab}$2" stdout.txt || fail "the row of $1 is not failed with its reason"
  grep -qx "CharPos_QZV_Hll_1_a${tab}Passed" stdout.txt || fail "the built-in row was not done beside $1"
}

expect_refusal "$objects/libmangled.so" \
  'exports no function whose name begins with CharPos_, only C++ names that contain it: _Z14CharPos_Mine_1jPKc (CharPos_Mine_1(unsigned int, char const*)), _ZN4mine14CharPos_Mine_2EjPKc (mine::CharPos_Mine_2(unsigned int, char const*)); declare them extern "C" to export them under their plain names'
expect_failed_rows "$objects/libinitsegv.so" \
  'its initialisation code was killed by SIGSEGV (Segmentation fault) while the file was loading'
expect_failed_rows "$objects/libinitabort.so" \
  'its initialisation code was killed by SIGABRT (Aborted) while the file was loading'
# A good file before the faulting one is still taken and its rows pass.
cp "$objects/libseveral.so" ./libgood.so
run_headless --candidate ./libgood.so --candidate "$objects/libinitill.so" --validate 'CharPos_*'
[ "$code" -eq 1 ] || fail "exit code $code with a good file first"
grep -qxF "charpos: $objects/libinitill.so: its initialisation code was killed by SIGILL (Illegal instruction) while the file was loading; its rows fail" stderr.txt ||
  fail "with a good file first standard error says: $(cat stderr.txt)"
[ "$(grep -c "^CharPos_[A-Za-z]*${tab}Passed\$" stdout.txt)" -eq 3 ] || fail "the good file's rows did not pass"
echo "ok"
