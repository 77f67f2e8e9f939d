#!/bin/sh
# A new user's usual mistakes, each met with a message that names the mend:
# routines in C and assembly (tests/owncandidates/Mistakes.*, Wrong.c,
# Broken.S), files that load no candidate, patterns that match no row.
#   mistakes_headless.sh CHARPOS OBJECTS_FOLDER
objects="$2"
. "$(dirname "$0")/common.sh"
for f in libmistakes.so libwrong.so libbroken.so libsixtyfour.so libhidden.so libnocandidates.so; do
  [ -f "$objects/$f" ] || fail "test object $objects/$f is missing"
done

# routine or file | command | words the message holds (fixed text)
while IFS='|' read -r what command words; do
  case "$command" in
    validate | check) run_headless --candidate "$objects/libmistakes.so" --candidate "$objects/libwrong.so" \
                        --candidate "$objects/libbroken.so" --"$command" "$what" ;;
    bench) run_headless --candidate "$objects/libmistakes.so" --bench "$what" --runs 2 ;;
    load) run_headless --candidate "$objects/$what" --list ;;
    pattern) run_headless --candidate "$objects/libmistakes.so" --validate "$what" ;;
    *) fail "no such command in the table: $command" ;;
  esac
  [ "$code" -ne 0 ] || fail "$command $what: exit code 0"
  grep -qF -- "$words" stdout.txt stderr.txt || fail "$command $what: no '$words'"
done <<'TABLE'
CharPos_Mistake_Cdecl|validate|0 <> 1 [test 1
CharPos_Mistake_Cdecl|validate|returns 0 even where the character stands and never reads the string through EDX: is it regparm(2), character in AL, string in EDX?
CharPos_Mistake_Cdecl|check|never reads the string through EDX
CharPos_Mistake_Fastcall|validate|takes the character from ECX, not from AL: a fastcall routine?
CharPos_Mistake_Fastcall|check|takes the character from ECX
CharPos_MistakeAsm_Swapped|validate|are the parameters swapped?
CharPos_Mistake_NoNullTest|validate|test EDX for 0 before reading the length
CharPos_Mistake_NoNullTest|check|test EDX for 0
CharPos_MistakeAsm_ZeroBased|validate|0 <> 1 [test 1
CharPos_MistakeAsm_ZeroBased|validate|returns one less than the position (a 0-based index)
CharPos_Wrong_OffByOne|check|a 0-based index
CharPos_MistakeAsm_ZeroBased|bench|Failed validation: 0 <> 1 [test 1
CharPos_MistakeAsm_ZeroBased|bench|a 0-based index
CharPos_Mistake_FullEax|validate|strict check after the fourteen tests: 
CharPos_Mistake_FullEax|validate|finds the character only when bits 8-31 of EAX are zero: compare AL only
CharPos_MistakeAsm_FullEax|check|compare AL only
CharPos_MistakeAsm_FullEax|bench|compare AL only
CharPos_Mistake_StopsAtZero|validate|stops at a zero byte inside the string
CharPos_Wrong_LastOccurrence|validate|returns the last occurrence, not the first
CharPos_Wrong_SignedChar|validate|compare the bytes unsigned
CharPos_Wrong_JunkInEax|validate|bits 16-31 hold something else
CharPos_Wrong_ReadsZeroLength|validate|a length of 0 means no characters
CharPos_Broken_ReadsPastAllowance|validate|strict check after the fourteen tests: 
CharPos_Broken_ReadsPastAllowance|validate|past the sixth byte after the terminating zero
libsixtyfour.so|load|(it is a 64-bit x86-64 file); rebuild it with -m32
libhidden.so|load|CharPos_Hidden_1 is in it but not exported
libhidden.so|load|__attribute__((visibility("default")))
libnocandidates.so|load|charpos_lowercase is exported, but candidate names begin with CharPos_ exactly, in that case: rename it CharPos_lowercase
CharPos_mistake_cdecl|pattern|did you mean 'CharPos_Mistake_Cdecl'?
CharPos_MistakeAsm|pattern|did you mean 'CharPos_MistakeAsm*' (3 rows)?
CharPos_Mistake_Fastcal|pattern|did you mean 'CharPos_Mistake_Fastcal*' (CharPos_Mistake_Fastcall)?
CharPos_Mistake_Fsatcall|pattern|did you mean 'CharPos_Mistake_Fastcall'?
CharPos_Mine_*|pattern|did you forget --candidate FILE?
TABLE

# The built-in rows keep the fourteen tests' own verdict: no strict check.
run_headless --validate CharPos_QZV_Hll_1_a
[ "$code" -eq 0 ] && [ "$(cat stdout.txt)" = "CharPos_QZV_Hll_1_a${tab}Passed" ] || fail "a built-in row's verdict changed"
echo "ok"
