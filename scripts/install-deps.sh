#!/usr/bin/env bash
# Installs everything the build, the tests and the window need on Debian:
# the 32-bit toolchain, the i386 Qt 6 libraries, GoogleTest, fonts, a
# virtual display and a browser for the standings page; MinGW-w64 and Wine
# for the Windows build and its tests. Safe to run again:
# when everything is present it only checks and returns.
set -euo pipefail

packages=(
  g++-multilib cmake make
  nasm  # builds the NASM example candidate
  qt6-base-dev:i386 qt6-base-dev-tools qt6-charts-dev:i386
  libqt6opengl6-dev:i386  # the Charts CMake package needs the OpenGL one
  libgtest-dev:i386 libgmock-dev:i386
  libbenchmark-dev:i386  # the peer that tools/peer-bench measures against
  fonts-liberation xvfb xauth
  help2man  # the man page, made from --help at build time
  lintian   # checks the Debian package in the packaging test
  locales  # localedef, for the tests under a decimal-comma locale
  python3  # reads the exported JSON back in the end-to-end tests
  acl  # setfacl and getfacl: the report-file tests check that an ACL survives
  chromium  # opens the standings page in the end-to-end test and takes its picture
  qemu-user  # qemu-i386 runs the rows under the counting plugin of --counts
  gcc-mingw-w64-i686 g++-mingw-w64-i686  # cross-build charpos.exe (scripts/build-windows.sh)
  wine32  # runs charpos.exe in the Windows tests
  zip     # packs charpos.exe into its zip
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
