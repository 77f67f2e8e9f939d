#!/bin/sh
# Fails when a layer's library calls (or otherwise needs) a symbol that only
# libraries of layers it may not use define: a call up the layer order, and
# so any circle between layers made of calls, even where no header of the
# layer above is included (a declaration written out by hand, say).
#
#   check_layer_calls.sh NM TABLE LAYER=LIBRARY...
#
# NM is the nm program, TABLE the layer table (cmake/Layers.txt), and each
# LAYER=LIBRARY a layer's static library. A symbol that one of the layer's
# own objects defines, or one of the layers it may use, is fine (an inline
# function or template is defined in every library that uses it); so is one
# that no layer defines (the C and C++ libraries, Qt). The include check
# (check_layers.sh) covers what is declared; this covers what is linked.
set -u
[ $# -ge 3 ] || { echo "usage: check_layer_calls.sh NM TABLE LAYER=LIBRARY..."; exit 2; }
nm=$1
table=$2
shift 2
[ -r "$table" ] || { echo "layer call check: cannot read the layer table $table"; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "layer uses..." per layer, comments and empty lines left out; a layer with
# two paths (the view) has the same uses on both rows.
sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$table" |
  awk '{ line = $1; for (i = 3; i <= NF; i++) line = line " " $i; print line }' > "$work/uses"

: > "$work/defined"
: > "$work/needed"
libraries=0
for pair in "$@"; do
  layer=${pair%%=*}
  library=${pair#*=}
  case $layer in
    ''|*[!a-z]*) echo "layer call check: \"$pair\" is not LAYER=LIBRARY"; exit 2 ;;
  esac
  grep -q "^$layer\( \|\$\)" "$work/uses" || { echo "layer call check: the table has no layer $layer"; exit 2; }
  [ -r "$library" ] || { echo "layer call check: cannot read $library (layer $layer); build it first"; exit 2; }
  # POSIX output: "name type value size" per symbol, an "archive[member]:"
  # line per object, which has no one-letter second field.
  "$nm" -g -P --defined-only "$library" > "$work/out" 2> "$work/err" ||
    { echo "layer call check: $nm cannot read $library:"; cat "$work/err"; exit 2; }
  awk -v layer="$layer" '$2 ~ /^[A-Za-z]$/ { print $1, layer }' "$work/out" >> "$work/defined"
  "$nm" -g -P -u "$library" > "$work/out" 2> "$work/err" ||
    { echo "layer call check: $nm cannot read $library:"; cat "$work/err"; exit 2; }
  # Weak references ("w", "v") need no definition at all.
  awk -v layer="$layer" '$2 == "U" { print layer, $1 }' "$work/out" >> "$work/needed"
  libraries=$((libraries + 1))
done

# For each symbol a layer needs and does not define itself: the layers that
# define it; fine when one of them is a layer it may use or there is none.
awk -v uses="$work/uses" -v defined="$work/defined" '
  BEGIN {
    while ((getline line < uses) > 0) {
      n = split(line, f, " ")
      if (f[1] in allowed) continue
      allowed[f[1]] = " "
      for (i = 2; i <= n; i++) allowed[f[1]] = allowed[f[1]] f[i] " "
    }
    while ((getline line < defined) > 0) {
      split(line, f, " ")
      if (!((f[1], f[2]) in has)) { has[f[1], f[2]] = 1; by[f[1]] = by[f[1]] " " f[2] }
    }
  }
  {
    layer = $1; symbol = $2
    if ((symbol, layer) in has || !(symbol in by)) next
    needed++
    n = split(by[symbol], owners, " "); ok = 0
    for (i = 1; i <= n; i++) if (index(allowed[layer], " " owners[i] " ")) ok = 1
    if (ok || seen[layer, symbol]++) next
    print layer "\t" symbol "\t" substr(by[symbol], 2)
  }
  END { print needed + 0 > "/dev/stderr" }
' "$work/needed" > "$work/up" 2> "$work/count"

failures=$(wc -l < "$work/up")
if [ "$failures" -ne 0 ]; then
  demangle=cat
  command -v c++filt > /dev/null 2>&1 && demangle=c++filt
  while IFS="$(printf '\t')" read -r layer symbol owners; do
    permitted=$(grep "^$layer\( \|\$\)" "$work/uses" | head -n 1 | cut -s -d' ' -f2-)
    echo "layer call check: $layer needs $(echo "$symbol" | $demangle), which only $owners" \
         "defines; $layer may use only: ${permitted:-nothing but itself}"
  done < "$work/up"
  echo "layer call check: $failures symbol(s) needed against the layer order"
  exit 1
fi
echo "layer call check: $libraries libraries, $(cat "$work/count") symbols needed from other layers, every one from below"
