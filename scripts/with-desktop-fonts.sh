#!/usr/bin/env bash
# Runs a command with the fonts of a typical desktop added to this machine's own: the Noto
# families (core, extra, CJK), Liberation and TeX Gyre, unpacked from Debian's packages into
# a folder of their own and added through a fontconfig file, so nothing is installed
# system-wide. Tests run this way and without it must both pass: none may count on a font
# being missing or present beyond what scripts/install-deps.sh installs.
#   with-desktop-fonts.sh DIR COMMAND [ARGS...]   (DIR keeps the downloaded packages and fonts)
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: with-desktop-fonts.sh DIR COMMAND [ARGS...]" >&2; exit 2; }
dir=$(mkdir -p "$1" && cd "$1" && pwd)
shift
packages=(fonts-noto-core fonts-noto-extra fonts-noto-cjk fonts-liberation fonts-liberation2 fonts-texgyre)

if [ ! -f "$dir/fonts/.complete" ]; then
    rm -rf "$dir/debs" "$dir/fonts"
    mkdir -p "$dir/debs" "$dir/fonts"
    # apt-get download writes as the _apt user where it can; the folder is ours.
    (cd "$dir/debs" && apt-get download -q "${packages[@]}" >/dev/null 2>&1) || {
        apt-get update -qq && (cd "$dir/debs" && apt-get download -q "${packages[@]}" >/dev/null)
    }
    for deb in "$dir"/debs/*.deb; do
        dpkg-deb -x "$deb" "$dir/fonts"
    done
    touch "$dir/fonts/.complete"
fi

cat >"$dir/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>$dir/fonts/usr/share/fonts</dir>
  <cachedir>$dir/cache</cachedir>
</fontconfig>
CONF
export FONTCONFIG_FILE="$dir/fonts.conf"
fc-cache "$dir/fonts/usr/share/fonts" >/dev/null 2>&1 || true
exec "$@"
