#!/bin/sh
# Builds the two example candidates as 32-bit shared objects:
#   sh build.sh [OUTPUT-FOLDER]      (default: the current folder)
# Needs a compiler that can build 32-bit code (on Debian: gcc-multilib).
set -e
here=$(dirname "$0")
out=${1:-.}
mkdir -p "$out"
cc=${CC:-gcc}
$cc -m32 -O2 -shared -fPIC -o "$out/libexample_c.so" "$here/charpos_example.c"
$cc -m32 -shared -fPIC -o "$out/libexample_asm.so" "$here/charpos_example.S"
