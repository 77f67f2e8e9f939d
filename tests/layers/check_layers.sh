#!/bin/sh
# Fails when a source file includes a header from a layer above its own, or
# when anything outside app/qt/ includes a Qt header.
#
#   check_layers.sh [SOURCE_ROOT]
#
# The layers, the path of each and what each may include come from the
# layer table (cmake/Layers.txt, which the build links the libraries by):
# a layer may include its own headers and those of the layers listed for it.
# The longest path in the table that fits a file names its layer. Tests and
# tools stand outside the layers and are not checked.
#
#   LAYER_TABLE=FILE check_layers.sh ROOT   checks ROOT against another table
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=${1:-$here/../..}
table=${LAYER_TABLE:-$here/../../cmake/Layers.txt}
[ -r "$table" ] || { echo "layer check: cannot read the layer table $table"; exit 2; }
cd "$root" || exit 2

# "layer path uses..." per row, comments and empty lines left out; the
# longest paths first, so that the first that fits a file is its layer.
rows=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$table" |
       awk '{ print length($2) "\t" $0 }' | sort -t "$(printf '\t')" -k1,1nr | cut -f2-)

# Only plain names and paths: the rows become the two case statements below.
if echo "$rows" | grep -qv '^[a-z]*[[:space:]][[:space:]]*[A-Za-z0-9_./]*[[:space:]a-z]*$'; then
  echo "layer check: a row of $table is not \"layer path uses...\":"
  echo "$rows" | grep -v '^[a-z]*[[:space:]][[:space:]]*[A-Za-z0-9_./]*[[:space:]a-z]*$'
  exit 2
fi

# allowed LAYER: the layers LAYER may use. layer_of PATH: the layer of a
# path relative to the root; empty for what is no layer.
eval "allowed() {
  case \$1 in
$(echo "$rows" | awk '{ uses = ""; for (i = 3; i <= NF; i++) uses = uses (i > 3 ? " " : "") $i
                        printf "    %s) echo \"%s\" ;;\n", $1, uses }')
  esac
}"
eval "layer_of() {
  case \$1 in
$(echo "$rows" | awk '{ printf "    %s%s) echo %s ;;\n", $2, (substr($2, length($2)) == "/" ? "*" : ""), $1 }')
    *) echo \"\" ;;
  esac
}"

failures=0
folders=$(echo "$rows" | awk '{ p = $2; sub(/\/.*/, "", p); print p }' | sort -u)
files=$(find $folders \
          -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.S' \) 2>/dev/null | sort)
for file in $files; do
  own=$(layer_of "$file")
  permitted=$(allowed "$own")
  # Quoted includes: the folder of the included header names its layer.
  for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
    target=$(layer_of "$header")
    if [ -z "$target" ]; then
      echo "layer check: $file ($own) includes \"$header\", which belongs to no layer"
      failures=$((failures + 1))
      continue
    fi
    [ "$target" = "$own" ] && continue
    case " $permitted " in
      *" $target "*) ;;
      *)
        echo "layer check: $file ($own) includes \"$header\" from a layer it may not use ($target);" \
             "$own may include only: ${permitted:-nothing but itself}"
        failures=$((failures + 1))
        ;;
    esac
  done
  # The toolkit: only the view may include it.
  if [ "$own" != view ]; then
    for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\(Q[^>]*\)>.*/\1/p' "$file"); do
      echo "layer check: $file includes the Qt header <$header>; only app/qt/ may include Qt"
      failures=$((failures + 1))
    done
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "layer check: $failures include(s) against the layer order"
  exit 1
fi
echo "layer check: $(echo "$files" | wc -l) files, every include points down"
