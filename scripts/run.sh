#!/usr/bin/env bash
# Sets up the machine, builds a Release into build/ and starts the program on its SQLite default.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target vendara-pos
exec "$root/build/vendara-pos" "$@"
