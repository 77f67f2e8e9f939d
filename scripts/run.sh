#!/usr/bin/env bash
# Installs what is missing, builds everything (so that `cmake --install build`
# works afterwards) and starts the tool with the arguments given here (for
# example -V or -B for an unattended run, or --list). What the installation
# and the build print goes to standard error: standard output is the tool's
# alone, for pipes such as `./scripts/run.sh --list | wc -l`.
#
# CMAKE_BUILD_PARALLEL_LEVEL (or JOBS) sets the number of build jobs; the
# default is one per processor.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/jobs.sh"
{
  "$root/scripts/install-deps.sh"
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
  cmake --build "$root/build" -j"$jobs"
} >&2
exec "$root/build/bin/charpos" "$@"
