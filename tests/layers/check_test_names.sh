#!/bin/sh
# Every test CTest finds keeps its name from build to build. GoogleTest names
# a parameter it cannot print by its raw bytes ("24-byte object <9C-74 ...>"),
# addresses among them, so such a name changes whenever the code moves; each
# parameter type has a printout of its own instead.
#   check_test_names.sh CTEST BUILD_FOLDER
set -u
listing=$("$1" --test-dir "$2" -N) || { echo "FAIL: '$1 --test-dir $2 -N' failed"; exit 1; }
if ! printf '%s\n' "$listing" | grep -q '^ *Test  *#'; then
  echo "FAIL: no tests listed in $2"
  exit 1
fi
raw=$(printf '%s\n' "$listing" | grep -e '-byte object')
if [ -n "$raw" ]; then
  echo "FAIL: test names that show a parameter as its raw bytes:"
  printf '%s\n' "$raw"
  exit 1
fi
echo "ok"
