#!/usr/bin/python3
"""The disk-and-ring density of a survey as a geophysicist would script it with numpy and scipy.

    /usr/bin/python3 bench/kdtree_reference.py POINT_FILE [--inner 1000] [--outer 5000] [--min 5]
                                              [--compare RESULT_FILE] [--repeat 3]

The yardstick of the density benchmarks, not part of the program: it needs python3-numpy and
python3-scipy (Debian 12), which the build does not install. The point file is the one
tovrel-make-survey writes (a heading, then x y point nte faa pom). As the density run does, the
script keeps the first point of each (x, y) as a neighbour, every point gets its result, a
neighbour within the inner radius is in the disk and one beyond it and within the outer radius in
the ring, and a point with fewer than --min points in either zone gets no d. A k-d tree of the
distinct points answers the ball of the outer radius around every point (on every core), and the
sums of each zone come from one bincount per quantity over the pairs of a chunk of points.

It prints the wall time and the CPU time (all threads) of the whole computation (reading excluded),
the median of --repeat runs: on a shared machine the CPU time is the steadier figure.
With --compare it also reads the run's result file and reports how many points get the same
counts and a d within 0.0005 (the file's three decimals): distances within an ulp of a radius may
be zoned differently, so a handful of points may differ.
"""

import argparse
import sys
import time

import numpy as np
from scipy.spatial import cKDTree


def read_points(path):
    data = np.loadtxt(path, skiprows=1, usecols=(0, 1, 2, 3, 4, 5))
    return data.reshape(-1, 6)


def density(data, inner, outer, min_count, chunk=20000):
    xy = data[:, :2]
    # The first point of each (x, y) is the neighbour; every point still gets its result.
    _, first = np.unique(xy, axis=0, return_index=True)
    first.sort()
    neighbours = data[first]
    tree = cKDTree(neighbours[:, :2])
    n_points = len(data)
    n = np.zeros(n_points, dtype=np.int64)
    N = np.zeros(n_points, dtype=np.int64)
    sums = np.zeros((n_points, 6))  # disk nte, faa, pom, ring nte, faa, pom
    for start in range(0, n_points, chunk):
        stop = min(start + chunk, n_points)
        # Every pair of a point of the chunk and a neighbour within the outer radius, in C.
        pairs = cKDTree(xy[start:stop]).sparse_distance_matrix(tree, outer, output_type="ndarray")
        which = pairs["i"]
        rows = pairs["j"]
        disk = pairs["v"] <= inner
        size = stop - start
        for zone, mask in ((0, disk), (1, ~disk)):
            owner = which[mask]
            picked = rows[mask]
            counts = np.bincount(owner, minlength=size)
            (n if zone == 0 else N)[start:stop] = counts
            for q in range(3):
                sums[start:stop, 3 * zone + q] = np.bincount(
                    owner, weights=neighbours[picked, 3 + q], minlength=size)
    passed = (n >= min_count) & (N >= min_count)
    with np.errstate(divide="ignore", invalid="ignore"):
        p = sums[:, :3] / n[:, None]
        P = sums[:, 3:] / N[:, None]
        d = ((P[:, 1] - p[:, 1]) - (P[:, 2] - p[:, 2])) / (P[:, 0] - p[:, 0])
    d = np.where(passed, d, 0.0)
    return d, n, N


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("points")
    parser.add_argument("--inner", type=float, default=1000)
    parser.add_argument("--outer", type=float, default=5000)
    parser.add_argument("--min", type=int, default=5)
    parser.add_argument("--compare")
    parser.add_argument("--repeat", type=int, default=1)
    args = parser.parse_args()
    data = read_points(args.points)
    times = []
    cpu_times = []
    for _ in range(args.repeat):
        start = time.perf_counter()
        cpu_start = time.process_time()
        d, n, N = density(data, args.inner, args.outer, args.min)
        times.append(time.perf_counter() - start)
        cpu_times.append(time.process_time() - cpu_start)
    for name, values in (("wall", times), ("CPU", cpu_times)):
        values.sort()
        print(f"kdtree_reference: {len(data)} points, {name} time, median of {len(values)}: "
              f"{values[len(values) // 2]:.2f} s (all: {', '.join(f'{t:.2f}' for t in values)})")
    if args.compare:
        result = np.loadtxt(args.compare, skiprows=1, usecols=(12, 13, 14)).reshape(-1, 3)
        same = ((result[:, 1] == n) & (result[:, 2] == N) &
                (np.abs(result[:, 0] - np.round(d, 3)) <= 0.0005 + 1e-9))
        print(f"kdtree_reference: {int(same.sum())} of {len(d)} points agree with {args.compare}")
        return 0 if same.sum() >= len(d) - max(1, len(d) // 10000) else 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
