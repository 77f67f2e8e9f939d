#!/bin/sh
# The layer call check itself, on three tiny libraries: with every call
# pointing down (and one to a function no layer defines) it passes; a call
# from the lowest layer up to the highest, the circle it makes, and a call
# between two layers that do not use each other fail, naming each caller,
# the function and the layer that defines it.
#   check_layer_calls_refuses.sh CXX AR NM
set -u
[ $# -eq 3 ] || { echo "usage: check_layer_calls_refuses.sh CXX AR NM"; exit 2; }
cxx=$1 ar=$2 nm=$3
check=$(dirname "$0")/check_layer_calls.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cat > "$tree/Layers.txt" <<'EOF'
# layer path uses
low       low/
side      side/     low
high      high/     side low
EOF

# library LAYER SOURCE: libLAYER.a from the one source.
library() {
  printf '%s\n' "$2" > "$tree/$1.cpp"
  rm -f "$tree/lib$1.a"
  "$cxx" -c -o "$tree/$1.o" "$tree/$1.cpp" && "$ar" rcs "$tree/lib$1.a" "$tree/$1.o" ||
    { echo "could not build the test library $1"; exit 2; }
}
run() { sh "$check" "$nm" "$tree/Layers.txt" low="$tree/liblow.a" side="$tree/libside.a" high="$tree/libhigh.a"; }

library low 'extern "C" int elsewhere(); extern "C" int low_base() { return elsewhere(); }'
library side 'extern "C" int low_base(); extern "C" int side_step() { return low_base() + 1; }'
library high 'extern "C" int side_step(); extern "C" int low_base(); extern "C" int high_top() { return side_step() + low_base(); }'
if ! out=$(run); then
  echo "libraries whose calls point down were refused:"; echo "$out"; exit 1
fi
echo "$out" | grep -q '3 libraries, 3 symbols needed from other layers, every one from below' ||
  { echo "the passing check did not count what it looked at:"; echo "$out"; exit 1; }

# The lowest layer calls up into the highest (a circle low -> high -> low),
# and the side layer, which may not use the high one, calls it too.
library low 'extern "C" int high_top(); extern "C" int low_base() { return 1; } extern "C" int low_up() { return high_top(); }'
library side 'extern "C" int low_base(); extern "C" int high_top(); extern "C" int side_step() { return low_base() + high_top(); }'
if out=$(run); then
  echo "calls up the layer order were let through:"; echo "$out"; exit 1
fi
echo "$out"
fail=0
echo "$out" | grep -q '^layer call check: low needs high_top, which only high defines; low may use only: nothing but itself$' || fail=1
echo "$out" | grep -q '^layer call check: side needs high_top, which only high defines; side may use only: low$' || fail=1
echo "$out" | grep -q '^layer call check: 2 symbol(s) needed against the layer order$' || fail=1
[ "$fail" -eq 0 ] || { echo "the messages do not name the calls at fault"; exit 1; }

# A library the table does not know, or one not built, is said, not passed.
if out=$(sh "$check" "$nm" "$tree/Layers.txt" top="$tree/libhigh.a"); then
  echo "a layer the table does not have was taken:"; echo "$out"; exit 1
fi
echo "$out" | grep -q 'the table has no layer top' || { echo "the unknown layer was not named"; echo "$out"; exit 1; }
if out=$(sh "$check" "$nm" "$tree/Layers.txt" low="$tree/libnone.a"); then
  echo "a missing library was taken:"; echo "$out"; exit 1
fi
echo "$out" | grep -q 'cannot read .*libnone.a (layer low); build it first' || { echo "the missing library was not named"; echo "$out"; exit 1; }
echo "ok"
