#!/usr/bin/env bash
# Installs what is missing, builds the tool and starts it with the arguments
# given here (for example -V or -B for an unattended run).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target charpos
exec "$root/build/bin/charpos" "$@"
