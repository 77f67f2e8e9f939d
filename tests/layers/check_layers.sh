#!/bin/sh
# Fails when a source file includes a header from a layer above its own, or
# when anything outside app/qt/ includes a Qt header.
#
#   check_layers.sh [SOURCE_ROOT]
#
# The layer of a file is its folder; app/qt/ is the view and app/main.cpp the
# program start on top of it. A layer may include its own headers and those of
# the layers listed for it below (docs/architecture.md has the same table).
# Tests and tools stand outside the layers and are not checked.
set -u
root=${1:-$(dirname "$0")/../..}
cd "$root" || exit 2

allowed() {
  case $1 in
    controls)   echo "" ;;
    platform)   echo "" ;;
    candidates) echo "platform" ;;
    sysinfo)    echo "platform" ;;
    report)     echo "controls platform sysinfo" ;;
    validation) echo "platform candidates report" ;;
    benchmark)  echo "platform candidates report" ;;
    runner)     echo "controls platform candidates sysinfo report validation benchmark" ;;
    app)        echo "controls platform candidates sysinfo report validation benchmark runner" ;;
    view)       echo "controls platform candidates sysinfo report validation benchmark runner app" ;;
    main)       echo "controls platform candidates sysinfo report validation benchmark runner app view" ;;
  esac
}

# The layer of a path relative to the root; empty for what is no layer.
layer_of() {
  case $1 in
    app/main.cpp) echo main ;;
    app/qt/*) echo view ;;
    app/*) echo app ;;
    controls/* | platform/* | candidates/* | sysinfo/* | report/* | validation/* | benchmark/* | runner/*)
      echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

failures=0
files=$(find controls platform candidates sysinfo report validation benchmark runner app \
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
