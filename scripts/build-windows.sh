#!/usr/bin/env bash
# Cross-builds the Windows program, build-windows/bin/charpos.exe, with
# MinGW-w64 (cmake/mingw-i686-toolchain.cmake). With "zip" also packs it:
# build-windows/charpos-<version>-windows-x86.zip (scripts/package-windows.sh).
#
# CMAKE_BUILD_PARALLEL_LEVEL (or JOBS) sets the number of build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
. ./scripts/jobs.sh
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686-toolchain.cmake -DCMAKE_BUILD_TYPE=Release
cmake --build build-windows -j"$jobs"
if [ "${1:-}" = zip ]; then
  ./scripts/package-windows.sh
fi
