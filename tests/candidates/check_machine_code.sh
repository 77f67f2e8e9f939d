#!/bin/sh
# Reads the candidates' machine code back out of a built binary.
#
#   check_machine_code.sh instruction-set OBJDUMP NM BINARY CATALOGUE
#     every instruction of the portable and integer groups (their kind in the
#     catalogue, candidates/CandidateCatalogue.h) is one of the 80386's integer
#     instructions: no CMOV, no multi-byte NOP, no x87, MMX or SSE
#     instruction, nothing a Pentium-class processor lacks.
#   check_machine_code.sh distinct-code OBJDUMP NM BINARY CATALOGUE
#     the four copies of every group are the same code, no two groups are the
#     same code (so no routine is timed twice under two names), and VXN_Hll_7
#     ends its block loop on an address comparison (unsigned) where VXN_Hll_9
#     compares a character index (signed).
#
# Each routine is disassembled over exactly its symbol's extent, so the
# alignment padding and the no-op bytes in front of the next entry, which are
# never executed, are left out. For the comparisons, branch targets are read
# relative to the routine's start and absolute addresses (jump tables) are
# masked, because those differ between copies placed at other addresses.
set -eu

mode=$1
objdump=$2
nm=$3
binary=$4
catalogue=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "name kind" for every group of the catalogue, and the copies it promises.
sed -n 's/^[[:space:]]*GROUP(\([A-Za-z0-9_]*\),[[:space:]]*\([A-Za-z0-9]*\),.*/\1 \2/p' "$catalogue" >"$work/groups"
group_count=$(wc -l <"$work/groups")
if [ "$group_count" -eq 0 ]; then
  echo "no GROUP lines in $catalogue" >&2
  exit 1
fi
while read -r group kind; do
  for copy in a b c d; do echo "${group}_$copy"; done
done <"$work/groups" | LC_ALL=C sort >"$work/promised"
# The groups that keep to the basic integer set.
awk '$2 == "Portable" || $2 == "IntegerX86" { print $1 }' "$work/groups" >"$work/basic"

# start stop name, as eight lower-case hex digits, for every candidate copy.
"$nm" -S --defined-only "$binary" |
  awk '$3 ~ /^[Tt]$/ && $4 ~ /^CharPos_[A-Za-z0-9]+_[A-Za-z0-9]+_[0-9]+_[a-d]$/ { print $1, $2, $4 }' |
  while read -r address size name; do
    printf '%08x %08x %s\n' $((0x$address)) $((0x$address + 0x$size)) "$name"
  done | LC_ALL=C sort >"$work/ranges"

count=$(wc -l <"$work/ranges")
if [ "$count" -ne 80 ] || [ "$count" -ne "$((4 * group_count))" ]; then
  echo "expected the 80 candidate copies of the catalogue's $group_count groups in $binary, found $count" >&2
  exit 1
fi
cut -d' ' -f3 "$work/ranges" | LC_ALL=C sort >"$work/found"
if ! cmp -s "$work/promised" "$work/found"; then
  echo "the copies in $binary are not those of $catalogue:" >&2
  diff "$work/promised" "$work/found" | head -n 20 >&2 || true
  exit 1
fi
first=$(head -n 1 "$work/ranges" | cut -d' ' -f1)
last=$(cut -d' ' -f2 "$work/ranges" | LC_ALL=C sort | tail -n 1)
"$objdump" -d -M intel --no-show-raw-insn --start-address=0x"$first" --stop-address=0x"$last" "$binary" \
  >"$work/listing"

# One line per instruction inside a candidate: name, TAB, instruction text with
# targets and addresses made position-free.
awk -v ranges="$work/ranges" '
  BEGIN {
    n = 0
    while ((getline line < ranges) > 0) {
      split(line, f, " ")
      n++; start[n] = f[1]; stop[n] = f[2]; name[n] = f[3]
    }
    at = 1
  }
  /^ *[0-9a-f]+:\t/ {
    address = $0; sub(/^ */, "", address); sub(/:.*/, "", address)
    address = sprintf("%8s", address); gsub(/ /, "0", address)
    # Fixed-width hex texts: compared as strings, they sort as numbers.
    while (at <= n && address "" >= stop[at] "") at++
    if (at > n || address "" < start[at] "") next
    text = $0; sub(/^[^\t]*\t/, "", text)
    # "808fd7b <CharPos_X_Hll_7_a+0x1f>" becomes "<+0x1f>" inside the routine
    # and "<CharPos_X_Hll_7+0x1f>" for a target in another one.
    if (match(text, /[0-9a-f]+ <[^>]*>/)) {
      target = substr(text, RSTART, RLENGTH)
      sub(/^[0-9a-f]+ </, "", target); sub(/>$/, "", target)
      offset = target; if (!sub(/^[^+]*/, "", offset)) offset = ""
      symbol = target; sub(/\+.*/, "", symbol)
      symbol = symbol == name[at] ? "" : substr(symbol, 1, length(symbol) - 2)
      text = substr(text, 1, RSTART - 1) "<" symbol offset ">" substr(text, RSTART + RLENGTH)
    }
    gsub(/0x[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]+/, "ADDR", text)
    gsub(/[ \t]+$/, "", text)
    print name[at] "\t" text
  }
' "$work/listing" >"$work/code"

case $mode in
instruction-set)
  awk -F'\t' -v groups="$work/basic" '
    BEGIN {
      while ((getline line < groups) > 0) integer[line] = 1
      split("mov movzx movsx lea xchg push pop pusha pushad popa popad pushf pushfd popf popfd " \
            "add adc sub sbb imul mul idiv div inc dec neg cmp and or xor not test " \
            "shl sal shr sar rol ror rcl rcr shld shrd bt bts btr btc bsf bsr " \
            "seto setno setb setae sete setne setbe seta sets setns setp setnp setl setge setle setg " \
            "jo jno jb jae je jne jbe ja js jns jp jnp jl jge jle jg jcxz jecxz loop loope loopne " \
            "jmp ret leave enter cbw cwde cwd cdq cld std clc stc cmc lahf sahf nop xlat " \
            "movs lods stos scas cmps", list, " ")
      for (i in list) basic[list[i]] = 1
      split("rep repz repe repnz repne lock data16 addr16 cs ds es fs gs ss notrack bnd", list, " ")
      for (i in list) prefix[list[i]] = 1
    }
    (substr($1, 1, length($1) - 2) in integer) {
      checked[$1] = 1
      words = split($2, w, " ")
      k = 1
      while (k < words && (w[k] in prefix)) k++
      mnemonic = w[k]
      ok = (mnemonic in basic) && $2 !~ /(^|[^a-z])[xyz]?mm[0-9]/ && !(mnemonic == "nop" && k < words)
      if (!ok) { print $1 ": " $2; bad++ }
    }
    END {
      for (f in checked) count++
      if (count != 60) { print "expected 60 portable and integer copies, found " count; exit 1 }
      if (bad) { print bad " instructions outside the basic integer set"; exit 1 }
      print "checked " count " copies: basic integer instructions only"
    }
  ' "$work/code"
  ;;
distinct-code)
  # One file per copy, then compare.
  awk -F'\t' -v dir="$work" '{ print $2 > (dir "/" $1 ".s") }' "$work/code"
  failed=0
  groups=$(cut -d' ' -f3 "$work/ranges" | sed 's/_[a-d]$//' | sort -u)
  for group in $groups; do
    for copy in b c d; do
      if ! cmp -s "$work/${group}_a.s" "$work/${group}_$copy.s"; then
        echo "${group}_$copy is not the same code as ${group}_a:" >&2
        diff "$work/${group}_a.s" "$work/${group}_$copy.s" | head -n 20 >&2 || true
        failed=1
      fi
    done
  done
  for group in $groups; do
    echo "$(cksum <"$work/${group}_a.s") $group"
  done | LC_ALL=C sort >"$work/sums"
  same=$(awk '{ key = $1 " " $2 } key == last { print previous, $3 } { last = key; previous = $3 }' "$work/sums")
  if [ -n "$same" ]; then
    echo "$same" | while read -r one other; do echo "$one and $other are the same code" >&2; done
    failed=1
  fi
  signed='^j(l|le|g|ge|s|ns) '
  if grep -Eq "$signed" "$work/CharPos_VXN_Hll_7_a.s"; then
    echo "CharPos_VXN_Hll_7 has a signed branch; its loop should compare addresses:" >&2
    grep -E "$signed" "$work/CharPos_VXN_Hll_7_a.s" >&2
    failed=1
  fi
  if ! grep -Eq '^j(a|ae|b|be) ' "$work/CharPos_VXN_Hll_7_a.s"; then
    echo "CharPos_VXN_Hll_7 has no unsigned branch for its address comparison" >&2
    failed=1
  fi
  if ! grep -Eq "$signed" "$work/CharPos_VXN_Hll_9_a.s"; then
    echo "CharPos_VXN_Hll_9 has no signed branch for its index comparison" >&2
    failed=1
  fi
  [ "$failed" -eq 0 ] || exit 1
  echo "$(echo "$groups" | wc -l) groups: four equal copies each, all groups distinct"
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac
