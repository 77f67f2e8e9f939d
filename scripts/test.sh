#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. What the
# installation and the build print goes to standard error, the tests' report
# to standard output.
#
# CMAKE_BUILD_PARALLEL_LEVEL (or JOBS) sets the number of build jobs and of
# tests run at once; the default is one per processor.
set -euo pipefail
cd "$(dirname "$0")/.."
. ./scripts/jobs.sh
{
  ./scripts/install-deps.sh
  # charpos.exe first: the Windows tests in the Linux build's suite run it.
  ./scripts/build-windows.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
  cmake --build build -j"$jobs"
} >&2
cd build
ctest --output-on-failure -j"$jobs"
