#!/usr/bin/env bash
# The package as a technician gets it: scripts/package.sh makes it (reusing the Release build
# in $1, default build/), lintian finds no error in it, and the program unpacked into a
# temporary root answers --version and starts offscreen as far as its login window with the
# fonts, icons and translations of that root, keeping its settings in the per-user folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"
work="$(mktemp -d /tmp/vendara-package-test-XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }

deb="$(VENDARA_BUILD_DIR="$build" VENDARA_BUILD_JOBS="${VENDARA_BUILD_JOBS:-4}" bash "$root/scripts/package.sh" | tail -n1)"
[ -f "$deb" ] || fail "package.sh did not end with the package's path (got '$deb')"
echo "package: $deb"

# lintian exits non-zero on any error; warnings and notes are shown, not failures.
lintian --allow-root --fail-on error --info "$deb" || fail "lintian reports errors"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
for field in Section Priority Maintainer; do [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "no $field"; done
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends was not worked out from the libraries"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -ge 3 ] || fail "the description has no extended text"

unpacked="$work/root"
dpkg-deb -x "$deb" "$unpacked"
share="$unpacked/usr/share"
desktop-file-validate "$share/applications/vendara-pos.desktop" || fail "the desktop entry is not valid"
for f in usr/bin/vendara-pos usr/share/doc/vendara-pos/copyright usr/share/doc/vendara-pos/changelog.gz \
         usr/share/icons/hicolor/scalable/apps/vendara-pos.svg usr/share/vendara-pos/translations/qtbase_es.qm; do
  [ -s "$unpacked/$f" ] || fail "missing $f"
done
gzip -t "$share/doc/vendara-pos/changelog.gz" || fail "the changelog is not gzip"
zcat "$share/doc/vendara-pos/changelog.gz" | head -n1 | grep -q "^vendara-pos ($version)" || fail "changelog not at $version"
for bin in "$unpacked"/usr/bin/*; do
  readelf -S "$bin" | grep -q '\.symtab' && fail "$(basename "$bin") is not stripped"
done
# Each hicolor PNG is the size its folder says (width and height from the PNG header).
for size in 16 22 24 32 48 64 128 256; do
  png="$share/icons/hicolor/${size}x${size}/apps/vendara-pos.png"
  [ -s "$png" ] || fail "missing icon $size"
  dims="$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}')"
  [ "$dims" = "${size}x${size}" ] || fail "icon ${size}x${size} is $dims"
done

[ "$("$unpacked/usr/bin/vendara-pos" --version)" = "Vendara POS $version" ] || fail "--version does not say $version"

# A first start of the unpacked program, from a folder with no resources of its own, in a
# fresh per-user world.
mkdir -p "$work/home" "$work/cfg" "$work/data" "$work/cwd"
chmod 700 "$work/home"
report="$work/check.txt"
(cd "$work/cwd" && env -u LOCALAPPDATA -u APPDATA HOME="$work/home" XDG_CONFIG_HOME="$work/cfg" \
   XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen \
   "$unpacked/usr/bin/vendara-pos" --check-start >"$report" 2>"$work/check.log") ||
  { cat "$report" "$work/check.log" >&2; fail "the unpacked program did not reach its login window with its resources"; }
cat "$report"
grep -qF "Fuentes: Montserrat ($share/vendara-pos/fonts/Montserrat-Regular.ttf)" "$report" || fail "fonts not from the package"
grep -qE "^Iconos: ([1-9][0-9]*) de \\1 dibujados en $share/vendara-pos/icons\$" "$report" || fail "icons not from the package"
grep -qF "Icono del programa: $share/vendara-pos/vendara-pos.svg" "$report" || fail "program icon not from the package"
grep -qF "Traducciones de Qt: $share/vendara-pos/translations/qtbase_es.qm" "$report" || fail "translations not from the package"
grep -qx "Ventana de acceso: visible" "$report" || fail "no login window"
grep -qF "Configuración en $work/cfg/VendaraPOS/settings.json" "$work/check.log" || fail "settings not in the per-user folder"
[ ! -e "$unpacked/usr/bin/settings.json" ] || fail "settings.json written beside the installed program"
[ -f "$work/data/VendaraPOS/punto_venta.db" ] || fail "no database in the per-user data folder"
echo "package_test: ok"
