#!/bin/sh
# Builds libinjected.so from Injected.c with two of its routines renamed to
# names that would forge lines and fields (CR LF and TABs) or reach the
# terminal (ESC), as a linker takes any bytes for a name.
#   injected_names.sh CC SOURCE INCLUDE OUTPUT
set -e
cc="$1"; source="$2"; include="$3"; output="$4"
object="$output.o"
"$cc" -m32 -O2 -fPIC -c -I"$include" -o "$object" "$source"
line_break=$(printf 'CharPos_Inj_1\r\nCharPos_Fake_1\t0\t1')
escape=$(printf 'CharPos_Esc_1\033]0;owned\007\033[2J')
objcopy --redefine-sym "CharPos_Injected_LineBreak=$line_break" --redefine-sym "CharPos_Injected_Escape=$escape" "$object"
"$cc" -m32 -shared -o "$output" "$object"
rm -f "$object"
