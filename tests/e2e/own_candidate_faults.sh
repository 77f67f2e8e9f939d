#!/bin/sh
# own_candidate_faults.sh CHARPOS OWNCANDIDATES_DIR
# Files the loader refuses with a word of its own: C++ candidates without
# extern "C", and constructors that fault while the file loads. Each ends the
# program with exit code 2 and one line naming the file, before any row runs.
objects=$2
. "$(dirname "$0")/common.sh"

# expect_refusal FILE "the text after 'charpos: FILE: '"
expect_refusal() {
  run_headless --candidate "$1" --list
  [ "$code" -eq 2 ] || fail "exit code $code for $1"
  [ ! -s stdout.txt ] || fail "rows were listed for $1"
  [ "$(cat stderr.txt)" = "charpos: $1: $2" ] || fail "for $1 standard error says: $(cat stderr.txt)"
}

expect_refusal "$objects/libmangled.so" \
  'exports no function whose name begins with CharPos_, only C++ names that contain it: _Z14CharPos_Mine_1jPKc (CharPos_Mine_1(unsigned int, char const*)), _ZN4mine14CharPos_Mine_2EjPKc (mine::CharPos_Mine_2(unsigned int, char const*)); declare them extern "C" to export them under their plain names'
expect_refusal "$objects/libinitsegv.so" \
  'its initialisation code was killed by SIGSEGV (Segmentation fault) while the file was loading'
expect_refusal "$objects/libinitabort.so" \
  'its initialisation code was killed by SIGABRT (Aborted) while the file was loading'
# A good file before the faulting one changes nothing of that.
cp "$objects/libseveral.so" ./libgood.so
run_headless --candidate ./libgood.so --candidate "$objects/libinitill.so" --validate 'CharPos_*'
[ "$code" -eq 2 ] || fail "exit code $code with a good file first"
[ "$(cat stderr.txt)" = "charpos: $objects/libinitill.so: its initialisation code was killed by SIGILL (Illegal instruction) while the file was loading" ] ||
  fail "with a good file first standard error says: $(cat stderr.txt)"
[ ! -s stdout.txt ] || fail "rows were validated although a file was refused"
echo "ok"
