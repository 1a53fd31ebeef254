#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine. Idempotent and quiet:
# apt-get runs only when a package is missing, npm only when a resource is missing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake pkg-config git ca-certificates
  qt6-base-dev libqt6opengl6-dev qt6-svg-dev qt6-charts-dev libgl-dev qt6-translations-l10n
  libsqlite3-dev sqlite3 zlib1g-dev
  libmariadb-dev mariadb-server-core mariadb-client galera-4 mariadb-backup socat
  libhpdf-dev libxlsxwriter-dev libcsv-dev libcrypt-dev libssl-dev libcurl4-openssl-dev libcups2-dev
  nlohmann-json3-dev libsecret-1-dev dbus dbus-x11 gnome-keyring libsecret-tools
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils fonts-urw-base35 unzip xvfb xauth trayer gnupg
  dpkg-dev fakeroot lintian desktop-file-utils
  nodejs npm
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# nodejs/npm may come from elsewhere on a developer machine; only ask apt when no npm answers.
if command -v npm >/dev/null 2>&1; then
  tmp=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || tmp+=("$p"); done
  missing=("${tmp[@]+"${tmp[@]}"}")
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq >/dev/null
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Icons and fonts come from npm packages, unpacked into resources/ (never committed).
res="$root/resources"
icons_wanted="$root/resources/icons.txt"
mkdir -p "$res/fonts" "$res/icons"
fetch_pkg() { # $1 = package name, $2 = destination folder for the unpacked tree
  local work; work="$(mktemp -d)"
  (cd "$work" && npm pack --silent "$1" >/dev/null 2>&1 && tar -xzf ./*.tgz)
  mkdir -p "$2"; cp -r "$work/package/." "$2/"
  rm -rf "$work"
}
if [ ! -f "$res/fonts/Montserrat-Regular.ttf" ] || [ ! -f "$res/fonts/Montserrat-Bold.ttf" ] ||
   [ ! -f "$res/fonts/LICENSE" ]; then
  tmpd="$(mktemp -d)"; fetch_pkg "@expo-google-fonts/montserrat" "$tmpd"
  cp "$(find "$tmpd" -name 'Montserrat_400Regular.ttf' | head -n1)" "$res/fonts/Montserrat-Regular.ttf"
  cp "$(find "$tmpd" -name 'Montserrat_700Bold.ttf' | head -n1)" "$res/fonts/Montserrat-Bold.ttf"
  # The font licence goes into the package's copyright file.
  cp "$tmpd/LICENSE_FONT" "$res/fonts/LICENSE" 2>/dev/null || true
  rm -rf "$tmpd"
fi
need_icons=0
if [ -f "$icons_wanted" ]; then
  while read -r name; do
    [ -z "$name" ] && continue
    [ -f "$res/icons/$name.svg" ] || need_icons=1
  done < "$icons_wanted"
fi
if [ "$need_icons" -eq 1 ]; then
  tmpd="$(mktemp -d)"; fetch_pkg "lucide-static" "$tmpd"
  while read -r name; do
    [ -z "$name" ] && continue
    if [ -f "$tmpd/icons/$name.svg" ]; then cp "$tmpd/icons/$name.svg" "$res/icons/"; else echo "setup: icon $name not found" >&2; fi
  done < "$icons_wanted"
  cp "$tmpd/LICENSE" "$res/icons/LICENSE" 2>/dev/null || true
  rm -rf "$tmpd"
fi
