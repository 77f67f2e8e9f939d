# Shared by the standings scripts: writes results as four targets' machines
# hand them in, into the folder $1, with the candidate names of "$exe --list"
# and two rows of the user's own, CharPos_Own_Fast_1_a and CharPos_Own_Slow_1_a
# (82 candidates):
#   AMD_64/       two machines (the second in AMD_64/second/), one benchmark
#                 report file of two blocks each,
#                 and a --bench export of an older version (no target, no
#                 machine: placed by its processor) of the first machine with
#                 steadier figures and per-string points for twelve candidates
#   Dothan/       one machine, one block; CharPos_QZV_Hll_1_* missing
#   Blended_SSE2/ one machine, one block
#   Yonah/        one --bench export handed in without its report file: all 82
#                 with steadier figures and points, placed by its own target
#                 and machine
#   notes.txt     a note of the collector's (neither report nor export)
make_standings_fixture() {
  "$exe" --list | cut -f2 >names.txt
  printf 'CharPos_Own_Fast_1_a\nCharPos_Own_Slow_1_a\n' >>names.txt
  python3 - "$1" <<'PY'
import json, math, os, sys
root = sys.argv[1]
names = open("names.txt").read().split()
def header2(cpu, mhz, features):
    return ('OS: "Debian GNU/Linux 12 (bookworm) (NT.6.1.0) ". CPU :"%s, %s MHz, 4 CPU cores, 1 physical CPUs / %s".'
            % (cpu, mhz, features))
def header(cpu, mhz, features):
    return ('[24.12.2026 10:00:00] Running "charpos" benchmark version 5.2.0 with compiler settings: "R- Q- O+".\r\n'
            + header2(cpu, mhz, features) + '\r\n')
def figure(k, name, salt):
    # A made-up but repeatable standing: group by group, with some noise;
    # the user's fast row among the best, the slow one far down.
    if name == "CharPos_Own_Fast_1_a": return 150 + salt
    if name == "CharPos_Own_Slow_1_a": return 900 + salt
    return 200 + 37 * ((k * 7 + salt) % 23) + (k % 4) * 3 + salt
def block(cpu, mhz, features, salt, skip=()):
    lines = [(n, figure(k, n, salt)) for k, n in enumerate(names) if not any(n.startswith(s) for s in skip)]
    lines.sort(key=lambda x: x[1])
    return header(cpu, mhz, features) + "".join("%s\t0\t%d\r\n" % l for l in lines) + "\r\n"
amd1 = "AMD Athlon(tm) 64 Processor 3200+ (AuthenticAMD, type 0, family 00F, model 2F, stepping 2)"
amd2 = "AMD Athlon(tm) 64 Processor 3500+ (AuthenticAMD, type 0, family 00F, model 2F, stepping 0)"
dothan = "Intel(R) Pentium(R) M processor 1.73GHz (GenuineIntel, type 0, family 6, model D, stepping 8)"
core2 = "Intel(R) Core(TM)2 CPU T7200 @ 2.00GHz (GenuineIntel, type 0, family 6, model F, stepping 6)"
yonah = "Genuine Intel(R) CPU T2300 @ 1.66GHz (GenuineIntel, type 0, family 6, model E, stepping 8)"
for d in ("AMD_64", "Dothan", "Blended_SSE2", "Yonah"):
    os.makedirs(os.path.join(root, d), exist_ok=True)
def write(path, text):
    open(os.path.join(root, path), "w", newline="").write(text)
write("AMD_64/CharPos_5.2.0_Benchmark_AMD_64.txt",
      block(amd1, "2009.7", "AMD MMX SSE SSE2", 1) + block(amd1, "2010.2", "AMD MMX SSE SSE2", 3))
os.makedirs(os.path.join(root, "AMD_64/second"), exist_ok=True)
write("AMD_64/second/CharPos_5.2.0_Benchmark_AMD_64.txt",
      block(amd2, "2211.0", "AMD MMX SSE SSE2", 2) + block(amd2, "2210.8", "AMD MMX SSE SSE2", 5))
write("Dothan/CharPos_5.2.0_Benchmark_Dothan.txt", block(dothan, "1729.0", "Intel MMX SSE SSE2", 9, ("CharPos_QZV_Hll_1",)))
write("Blended_SSE2/CharPos_5.2.0_Benchmark_Blended_SSE2_Intel_F6_M15.txt",
      block(core2, "1995.0", "Intel MMX SSE SSE2 SSE3", 4))
def candidates(subset, salt):
    out = []
    for k, n in subset:
        base = figure(k, n, salt) * 0.9
        runs = [{"value": base * 1.1, "stable": base * (1 + 0.01 * r),
                 "value_points": [round(base * 1.1 / 255 * (s + 1) / 128, 3) for s in range(255)],
                 "stable_points": [round(base / 255 * (s + 1) / 128 * (1 + 0.2 * math.sin(s / 16 + k)), 3)
                                   for s in range(255)]}
                for r in range(3)]
        out.append({"name": n, "alignment": "0", "runs": runs})
    return out
old = {"command": "bench", "tool_version": "5.2.0", "interrupted": False,
       "environment": {"cpu": amd1, "measured_clock_mhz": 2009.9, "processors_allowed": [0, 1], "processor_used": None},
       "lines": ["name\talignment"], "candidates": candidates(list(enumerate(names))[:12], 1), "comparison": None}
write("AMD_64/bench.json", json.dumps(old, indent=1))
alone = {"command": "bench", "tool_version": "5.2.0", "target": "Yonah",
         "machine": header2(yonah, "1662.5", "Intel MMX SSE SSE2 SSE3"), "interrupted": False,
         "environment": {"cpu": yonah, "measured_clock_mhz": 1662.5, "processors_allowed": [0], "processor_used": 0},
         "lines": ["name\talignment\tyonah"], "candidates": candidates(list(enumerate(names)), 6), "comparison": None}
write("Yonah/bench-yonah.json", json.dumps(alone))
write("notes.txt", "Results of the winter round.\n")
PY
}
