#!/bin/sh
# Builds the three example candidates as 32-bit shared objects:
#   sh build.sh [OUTPUT-FOLDER]      (default: the current folder)
# Needs a compiler that can build 32-bit code (on Debian: gcc-multilib) and,
# for the NASM example, nasm.
set -e
here=$(dirname "$0")
out=${1:-.}
mkdir -p "$out"
cc=${CC:-gcc}
$cc -m32 -O2 -shared -fPIC -o "$out/libexample_c.so" "$here/charpos_example.c"
$cc -m32 -shared -fPIC -o "$out/libexample_asm.so" "$here/charpos_example.S"
${NASM:-nasm} -f elf32 -o "$out/charpos_example_nasm.o" "$here/charpos_example.asm"
$cc -m32 -shared -o "$out/libexample_nasm.so" "$out/charpos_example_nasm.o"
rm -f "$out/charpos_example_nasm.o"
