#!/bin/sh
# "charpos --help" explains the switches and the report files and exits 0.
. "$(dirname "$0")/common.sh"
run_headless --help
[ "$code" -eq 0 ] || fail "exit code $code"
for text in ' -C ' ' -B ' ' -V ' '_Validation_' '_Benchmark_' '_Results_' 'current working directory' \
    '--candidate FILE' '--list' '--validate PATTERN' '--check PATTERN' 'Loading runs the file'"'"'s code' \
    '--bench PATTERN' '--runs N' '--compare A B' '--rounds N' '--json FILE' '--csv NAME.csv' 'default 5' 'default 30' \
    '--budget SECONDS' '--precision PCT' 'stable_err_pct' 'settled' 'ns_per_call' 'unsettled' \
    'value_spread_pct' 'stable_median' 'ci_low' 'limits.conf' 'cap_sys_nice' '--version' 'nearest long option' \
    'extern "C"' 'initialisation code faults' 'you may write there' \
    '--no-validate' 'Failed validation: why' 'interrupted after N' 'code is 130' '--standings PATH' '--html FILE' \
    'times_best' 'geometric mean' 'Collecting results from many machines' '--against-best' 'forget --candidate FILE' \
    'strict check after the fourteen tests' \
    'character in AL' 'string in EDX' 'result in EAX' 'keep EBX ESI EDI EBP ESP and DF' 'EMMS after MMX'; do
  grep -q -- "$text" stdout.txt || fail "help does not mention \"$text\""
done
[ -z "$(ls -A | grep -v -e stdout.txt -e stderr.txt)" ] || fail "files were written"
echo "ok"
