#!/usr/bin/env bash
# Builds a Release into build/ (or $VENDARA_BUILD_DIR) and makes the Debian package of the
# program with CPack. Prints the package's path as its last line.
# VENDARA_BUILD_JOBS bounds the parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${VENDARA_BUILD_DIR:-$root/build}")"
jobs="${VENDARA_BUILD_JOBS:-$(nproc)}"

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
# Only what the package holds; the tests and benchmarks are not needed for it.
targets=(vendara-pos vendara_package_files)
if cmake --build "$build" --target help | grep -Eq '(^|\.\.\. )vendara-devices(:|$)'; then targets+=(vendara-devices); fi
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >/dev/null

out="$build/package"
rm -rf "$out"
mkdir -p "$out"
# CPack copies, strips and packs as an unprivileged user would; the files still belong to root
# inside the package.
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log" >&2; exit 1; }
deb="$(find "$out" -maxdepth 1 -name 'vendara-pos_*.deb' | head -n1)"
[ -n "$deb" ] || { cat "$out/cpack.log" >&2; echo "package.sh: no se generó el paquete" >&2; exit 1; }
echo "$deb"
