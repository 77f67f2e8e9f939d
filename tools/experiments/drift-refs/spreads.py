#!/usr/bin/env python3
"""usage: spreads.py refs|threads|modes FILE
Run spreads of the steadier figure from what drift-refs wrote.

  spreads.py refs TABLE      per kind and mode: the figure scaled by each
                             reference and by mixes of them (geometric mean)
  spreads.py threads FILE    from --out FILE: the tool's figure (least per
                             string, byte-scan reference) on subsets of the
                             processors, 2 .. all, up to six subsets each
  spreads.py modes FILE      from --out FILE: per mode, the standard deviation
                             and run spread, and each run's deviation from the
                             mode's median

A run spread is (max - min) / mean of the runs, in percent, as the tool's.
"""
import collections
import itertools
import math
import random
import statistics
import sys

STRINGS = 255
BIG = 1 << 62
GROUPS = 64  # the tool's reference groups


def spread(v):
    return (max(v) - min(v)) * 100 / ((max(v) + min(v)) / 2)


def sd(v):
    return statistics.stdev(v) / statistics.mean(v) * 100


def total(least, frequency=1e9):
    # 30000 x seconds of 40000 + 40000 calls (measured: 4000 + 4000) / string number
    return sum(30000 * least[i] * 10 / frequency / (i + 1) for i in range(STRINGS))


def grouped_mean(values, groups=GROUPS):
    groups = min(groups, len(values))
    least = [BIG] * groups
    for j, v in enumerate(values):
        least[j % groups] = min(least[j % groups], v)
    return sum(least) / groups


def refs(path):
    names = ['byte', 'vector', 'scalar', 'mmx']
    rows = collections.defaultdict(list)
    for line in open(path):
        if line.startswith('#') or line.startswith('run'):
            continue
        f = line.rstrip('\n').split('\t')
        rows[f[1]].append((float(f[2]), [float(f[4]), float(f[6]), float(f[7]), float(f[8])], float(f[9])))
    kinds = sorted(rows)
    print('%-22s' % 'reference' + ''.join('%14s' % k.replace('CharPos_', '')[:13] for k in kinds))
    print('%-22s' % 'none' + ''.join('%14.2f' % spread([r[0] for r in rows[k]]) for k in kinds))
    for n in range(1, 5):
        for sub in itertools.combinations(range(4), n):
            cells = [spread([raw / math.prod(r[j] for j in sub) ** (1 / n) for raw, r, _ in rows[k]]) for k in kinds]
            print('%-22s' % '+'.join(names[j] for j in sub) + ''.join('%14.2f' % c for c in cells))
    print('%-22s' % 'itself' + ''.join('%14.2f' % spread([raw / own for raw, _, own in rows[k]]) for k in kinds))


def load(path):
    least = {}  # (run, label) -> thread -> [least per string]
    ref = {}    # (run, label) -> thread -> byte-scan measurements in order
    for line in open(path):
        f = line.split()
        key, thread = (int(f[1]), f[2]), int(f[3])
        if f[0] == 'L':
            per = least.setdefault(key, {}).setdefault(thread, [BIG] * STRINGS)
            for i, v in enumerate(f[5:]):
                v = int(v)
                if 0 <= v < per[i]:
                    per[i] = v
        elif f[4] == '0':
            ref.setdefault(key, {})[thread] = [int(x.split(':')[1]) for x in f[6:]]
    return least, ref


def figure(least, ref, key, threads):
    best = [min(least[key][t][i] for t in threads) for i in range(STRINGS)]
    measured = [v for t in threads for v in ref[key][t]]  # thread by thread, as the tool deals them
    return total(best) / grouped_mean(measured)


def threads(path):
    least, ref = load(path)
    shuffle = random.Random(1).shuffle  # the same subsets on every call
    for label in sorted({k for _, k in least}):
        keys = sorted(k for k in least if k[1] == label)
        count = len(least[keys[0]])
        cells = []
        for size in range(2, count + 1):
            subsets = list(itertools.combinations(range(count), size))
            shuffle(subsets)
            figures = [[figure(least, ref, k, s) for k in keys] for s in subsets[:6]]
            cells.append('%d: sd %.2f range %.2f' % (size, statistics.mean(map(sd, figures)),
                                                     statistics.mean(map(spread, figures))))
        print('%-26s' % label.replace('CharPos_', ''), ' | '.join(cells))


def modes(path):
    least, ref = load(path)
    for label in sorted({k for _, k in least}):
        keys = sorted(k for k in least if k[1] == label)
        v = [figure(least, ref, k, sorted(least[k])) for k in keys]
        m = statistics.median(v)
        print('%-26s sd %.2f range %.2f  ' % (label.replace('CharPos_', ''), sd(v), spread(v)) +
              ' '.join('%+.1f' % ((x / m - 1) * 100) for x in v))


if __name__ == '__main__':
    commands = {'refs': refs, 'threads': threads, 'modes': modes}
    if sys.argv[1:] in (['--help'], ['-h']):
        print(__doc__.strip())
        sys.exit(0)
    if len(sys.argv) != 3 or sys.argv[1] not in commands:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    try:
        commands[sys.argv[1]](sys.argv[2])
    except BrokenPipeError:  # the reader stopped early (| head): nothing to say
        sys.stderr.close()
        sys.exit(0)
    except OSError as error:
        sys.exit('spreads.py: cannot read %s: %s' % (sys.argv[2], error.strerror))
    except statistics.StatisticsError:  # a ValueError too: before it
        sys.exit('spreads.py: %s holds fewer than two runs of a kind: no spread to work out' % sys.argv[2])
    except (ValueError, IndexError, KeyError, ZeroDivisionError):
        sys.exit('spreads.py: %s is not what drift-refs wrote for the %s step' % (sys.argv[2], sys.argv[1]))
