#!/usr/bin/env bash
# scripts/deps.sh [--build] [package...]: installs with apt-get whatever is missing of what building
# and running the libraries and programs needs (the compilers, CMake and Ninja, the development
# packages of Qt 6, CUPS, SQLite, zlib, libjpeg, libdw and X11; the fonts, Qt translations and
# desktop databases the programs use) and, without --build, of the tools the tests run (GoogleTest,
# the CUPS scheduler and its PDF queue, the virtual X server and a window manager, LibreOffice's
# word processor and spreadsheet, the PDF, RTF, WMF and barcode readers, Unicode's data files,
# ccache, clang with its sanitizers and libFuzzer, lld); then of the packages named.
# Never waits for a password: without root or password-less sudo it names the missing packages and
# fails.
set -euo pipefail
BUILD_PKGS=(build-essential cmake ninja-build pkg-config binutils
            qt6-base-dev libgl-dev zlib1g-dev libjpeg-dev libsqlite3-dev libcups2-dev libdw-dev libelf-dev
            libx11-dev libxfixes-dev fonts-liberation fontconfig qt6-translations-l10n
            fonts-dejavu-core fonts-droid-fallback fonts-wqy-microhei
            shared-mime-info desktop-file-utils)
TEST_PKGS=(ccache libgtest-dev libgmock-dev clang lld libclang-rt-14-dev
           poppler-utils qpdf emf2svg cups printer-driver-cups-pdf xvfb xauth
           python3-xlrd unrtf libwmf-bin python3-aiosmtpd libreoffice-writer-nogui libreoffice-calc-nogui
           python3
           xdotool x11-apps openbox wmctrl
           zint zbar-tools unicode-data)
PKGS=("${BUILD_PKGS[@]}")
if [ "${1:-}" = "--build" ]; then
  shift
else
  PKGS+=("${TEST_PKGS[@]}")
fi
PKGS+=("$@")
# One query for all: the tests run this before what they need, and a query a package took seconds.
declare -A installed=()
while read -r p; do
  installed[$p]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PKGS[@]}" 2>/dev/null | sed -n 's/ install ok installed$//p')
missing=()
for p in "${PKGS[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
((${#missing[@]})) || exit 0
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    SUDO="sudo -n"
  else
    echo "deps: missing packages: ${missing[*]}" >&2
    echo "deps: cannot install them without a password; run as root, or install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
