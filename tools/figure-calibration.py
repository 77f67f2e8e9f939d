#!/usr/bin/env python3
"""usage: figure-calibration.py FILE.json
Reads the JSON export of one `charpos --bench ... --runs N --json FILE` and
prints, per row: the run spread of the steadier figure and of the benchmark
value, how many figures hold the median of all within their stated
uncertainty (figure x (1 +- stable_err_pct / 100)), the median uncertainty
against the run spread, the way the figure was taken, and the run spread each
way of taking it (and each processor alone) would have had in the same runs.
"""
import json
import statistics
import sys


def spread(values):
    """(max - min) x 100 / ((max + min) / 2), as the tool's run spread."""
    if len(values) < 2:
        return 0.0
    low, high = min(values), max(values)
    return (high - low) * 100 / ((high + low) / 2) if high + low else 0.0


def read_candidates(argv, doc, who):
    """The candidates of the export named by argv[1], or the exit code: 0
    after --help, 2 for a usage error, 1 for a file that cannot be read."""
    if len(argv) != 2 or argv[1] in ("-h", "--help"):
        print(doc, end="", file=sys.stdout if len(argv) == 2 else sys.stderr)
        return 0 if len(argv) == 2 else 2
    try:
        with open(argv[1], encoding="utf-8") as f:
            return json.load(f)["candidates"]
    except (OSError, ValueError, KeyError, TypeError) as e:
        print(f"{who}: cannot read {argv[1]}: {e}", file=sys.stderr)
        return 1


def main(argv):
    candidates = read_candidates(argv, __doc__, "figure-calibration")
    if isinstance(candidates, int):
        return candidates
    ratios = []
    print("row\tstable_spread\tvalue_spread\tstable/value\tholding_median\tmedian_err\terr/spread\tmethod\t"
          "each way's spread (and each processor's)")
    for c in candidates:
        runs = [r for r in c.get("runs", []) if r.get("stable") is not None and r.get("value") is not None]
        if len(runs) < 2:
            continue
        stables = [r["stable"] for r in runs]
        values = [r["value"] for r in runs]
        median = statistics.median(stables)
        errors = [r["stable_err_pct"] for r in runs if r.get("stable_err_pct") is not None]
        holding = sum(1 for r in runs if r.get("stable_err_pct") is not None
                      and abs(median - r["stable"]) <= r["stable"] * r["stable_err_pct"] / 100)
        s, v = spread(stables), spread(values)
        ratios.append(s / v if v else 0)
        err = statistics.median(errors) if errors else float("nan")
        methods = sorted({m for r in runs for m in r.get("stable_methods", {})})
        ways = []
        for m in methods:
            figures = [r["stable_methods"][m] for r in runs if m in r.get("stable_methods", {})]
            if len(figures) == len(runs):
                ways.append(f"{m} {spread(figures):.2f}")
        chosen = sorted({r.get("figure_method") or "?" for r in runs})
        print(f"{c['name']}\t{s:.2f}\t{v:.2f}\t{s / v if v else 0:.2f}\t{holding} of {len(runs)}\t{err:.2f}\t"
              f"{err / s if s else 0:.2f}\t{','.join(chosen)}\t{'; '.join(ways)}")
    if ratios:
        print(f"stable spread / value spread: median {statistics.median(ratios):.2f}, largest {max(ratios):.2f}")
    return 0


def run(main):
    """main(sys.argv) as the exit code; a reader that stops early (| head)
    is no error."""
    try:
        return main(sys.argv)
    except BrokenPipeError:
        sys.stderr.close()
        return 0


if __name__ == "__main__":
    sys.exit(run(main))
