#!/usr/bin/env bash
# Packs the Windows program into one zip: charpos.exe (statically linked: it
# needs no DLL but the system's), benchmark-bench.exe, the README, the
# Windows notes and the examples, in a folder charpos-<version>-windows-x86/.
# Run after scripts/build-windows.sh. Writes
# build-windows/charpos-<version>-windows-x86.zip, or the path given.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build-windows/bin
[ -f "$bin/charpos.exe" ] || { echo "package-windows: $bin/charpos.exe is not built; run scripts/build-windows.sh" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=\([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' build-windows/CMakeCache.txt)
[ -n "$version" ] || { echo "package-windows: no version in build-windows/CMakeCache.txt" >&2; exit 1; }
name=charpos-$version-windows-x86
output=${1:-build-windows/$name.zip}
case $output in /*) ;; *) output=$PWD/$output ;; esac
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name/docs" "$stage/$name/examples"
cp "$bin/charpos.exe" "$bin/benchmark-bench.exe" "$stage/$name/"
cp README.md "$stage/$name/"
cp docs/windows.md "$stage/$name/docs/"
cp examples/* "$stage/$name/examples/"
rm -f "$output"
(cd "$stage" && zip -q -r -X "$output" "$name")
echo "package-windows: wrote $output" >&2
