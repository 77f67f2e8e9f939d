#!/usr/bin/env python3
"""usage: methods.py FILE.json
Why the steadier figure loses to the plain value for some kinds: reads the
JSON export of one `charpos --bench ... --runs N --json FILE` (every run keeps
what each way of taking the figure gave, and each processor's own figure) and
prints per row:

  spreads   the run spread of the value and of each way (scaled-3, unscaled-3,
            scaled-1, unscaled-1) and of each processor's own figure, in %
  follow    how the drift reference follows the candidate: the slope and the
            correlation of the figure's run-to-run changes (log, unscaled)
            against the reference's; 1 and 1 would be a reference that
            follows it exactly
  together  the correlation of the processors' run-to-run changes (do the
            three processors slow down together, or each on its own?)
  unsettled the run spread without the figures that stayed unsettled (and
            went on for more budgets), and how far those lie from the median
"""
import importlib.util
import itertools
import math
import os
import statistics
import sys

# The run spread and the export reader of tools/figure-calibration.py.
_where = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "figure-calibration.py")
_spec = importlib.util.spec_from_file_location("figure_calibration", _where)
calibration = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(calibration)
spread = calibration.spread


def correlation(x, y):
    if len(x) < 3:
        return float("nan")
    mx, my = statistics.fmean(x), statistics.fmean(y)
    sxy = sum((a - mx) * (b - my) for a, b in zip(x, y))
    sxx = sum((a - mx) ** 2 for a in x)
    syy = sum((b - my) ** 2 for b in y)
    return sxy / math.sqrt(sxx * syy) if sxx and syy else float("nan")


def slope(x, y):
    mx, my = statistics.fmean(x), statistics.fmean(y)
    sxx = sum((a - mx) ** 2 for a in x)
    return sum((a - mx) * (b - my) for a, b in zip(x, y)) / sxx if sxx else float("nan")


def main(argv):
    candidates = calibration.read_candidates(argv, __doc__, "methods")
    if isinstance(candidates, int):
        return candidates
    for c in candidates:
        runs = [r for r in c.get("runs", []) if r.get("stable_methods") and r.get("value") is not None]
        if len(runs) < 3:
            continue
        m = [r["stable_methods"] for r in runs]
        ways = [w for w in ("scaled-3", "unscaled-3", "scaled-1", "unscaled-1") if all(w in x for x in m)]
        cpus = sorted({k for x in m for k in x if k.startswith("unscaled-c")})
        line = [f"value {spread([r['value'] for r in runs]):.2f}"]
        line += [f"{w} {spread([x[w] for x in m]):.2f}" for w in ways]
        line += [f"{k[9:]} {spread([x[k] for x in m if k in x]):.2f} ({sum(k in x for x in m)} runs)" for k in cpus]
        print(f"{c['name']}\tspreads\t" + "; ".join(line))
        if "scaled-3" in ways and "unscaled-3" in ways:
            raw = [math.log(x["unscaled-3"]) for x in m]
            # The reference's own change: scaled = raw x level / reference.
            ref = [math.log(x["unscaled-3"] / x["scaled-3"]) for x in m]
            print(f"{c['name']}\tfollow\tslope {slope(ref, raw):.2f}, correlation {correlation(ref, raw):.2f}, "
                  f"reference spread {spread([math.exp(v) for v in ref]):.2f} %")
        # Processors present in most runs (the calling one may move).
        common = [k for k in cpus if sum(k in x for x in m) >= len(m) * 0.8]
        pairs = []
        for a, b in itertools.combinations(common, 2):
            both = [x for x in m if a in x and b in x]
            pairs.append(f"{a[9:]}~{b[9:]} {correlation([math.log(x[a]) for x in both], [math.log(x[b]) for x in both]):.2f}")
        if pairs:
            print(f"{c['name']}\ttogether\t" + "; ".join(pairs))
        stables = [r["stable"] for r in runs]
        settled = [r["stable"] for r in runs if r.get("settled")]
        median = statistics.median(stables)
        off = [f"{(r['stable'] / median - 1) * 100:+.1f}" for r in runs if not r.get("settled")]
        print(f"{c['name']}\tunsettled\t{len(off)} of {len(runs)}; spread {spread(stables):.2f} -> "
              f"{spread(settled):.2f} % without them; they lie {', '.join(off) or '-'} % from the median")
    return 0


if __name__ == "__main__":
    sys.exit(calibration.run(main))
