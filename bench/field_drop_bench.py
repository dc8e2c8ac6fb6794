#!/usr/bin/env python3
"""How the density field holds when a few stations are dropped.

    bench/field_drop_bench.py BUILD_DIR [--dir DIR] [SURVEY ...]

Reads the surveys and sweep tables that bench/field_truth_bench.py left in DIR (default
/tmp/tovrel-field-truth; SURVEY names such as constant_8_1, default six of them), writes four
copies of each with 1 % of the stations dropped at random (fixed seeds), runs tovrel-density-cli
on the survey and on each copy at every pair the sweep judged with both field radii (1 and 2
times the outer radius), and prints for each setting whether the summary says the field follows
the local values (1) or is the reference (0), survey then copies, and the RMS error of the
field's Bouguer anomaly against the truth in each, then the settings where the copies disagree.
Not a test: a benchmark whose figures go in docs/field.md.
"""

import argparse
import math
import os
import random
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import field_truth_bench as truth  # noqa: E402

DEFAULT = ["constant_2_1", "constant_2_2", "constant_8_1", "constant_8_2", "contact_2_1",
           "contact_16_2"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--dir", default="/tmp/tovrel-field-truth")
    parser.add_argument("surveys", nargs="*", default=DEFAULT)
    args = parser.parse_args()
    cli = os.path.join(os.path.abspath(args.build), "bin", "tovrel-density-cli")
    out = os.path.join(args.dir, "drop")
    os.makedirs(out, exist_ok=True)
    jobs = []
    for name in args.surveys:
        kind, per, seed = name.split("_")
        survey = {"kind": kind, "per": float(per), "seed": int(seed)}
        with open(os.path.join(args.dir, name + ".txt")) as f:
            lines = f.read().splitlines()
        copies = {"survey": lines}
        for k in range(4):
            rng = random.Random(100 + k)
            copies["drop%d" % k] = [lines[0]] + [l for l in lines[1:] if rng.random() >= 0.01]
        for copy, kept in copies.items():
            with open(os.path.join(out, "%s_%s.txt" % (name, copy)), "w") as f:
                f.write("\n".join(kept) + "\n")
        for t in truth.read_csv(os.path.join(args.dir, name + "_sweep.csv")):
            if not t["criterion"]:
                continue
            for factor in (1, 2):
                field = "%g" % (factor * float(t["outer"]))
                for copy in copies:
                    jobs.append((name, survey, copy, t["inner"], t["outer"], field))

    def one(job):
        name, survey, copy, inner, outer, field = job
        base = os.path.join(out, "%s_%s_%s_%s_%s" % (name, copy, inner, outer, field))
        run = subprocess.run([cli, os.path.join(out, "%s_%s.txt" % (name, copy)), base + ".dat",
                              "--inner", inner, "--outer", outer, "--undefined", "skip",
                              "--field-radius", field, "--csv", base + ".csv"],
                             capture_output=True, text=True, check=True)
        side = 1000 * math.sqrt(20000 / survey["per"])
        figures = truth.evaluate(survey, truth.read_csv(base + ".csv"), side)
        os.remove(base + ".csv")
        os.remove(base + ".dat")
        return (name, inner, outer, field), copy, "so the field follows them" in run.stdout, \
            figures["rms_field"], figures["rms_one"]

    with ThreadPoolExecutor(8) as pool:
        results = list(pool.map(one, jobs))
    settings = {}
    for key, copy, varies, rms_field, rms_one in results:
        settings.setdefault(key, []).append((copy, varies, rms_field, rms_one))
    disagree = 0
    for (name, inner, outer, field), copies in settings.items():
        flags = "".join("1" if v else "0" for _, v, _, _ in copies)
        disagree += len(set(flags)) > 1
        print("%s %s/%s field %s: follows %s; field RMS %s; one density %s" % (
            name, inner, outer, field, flags, " ".join("%.3f" % f for _, _, f, _ in copies),
            " ".join("%.3f" % o for _, _, _, o in copies)))
    print("settings whose survey and copies disagree on following the local values: %d of %d"
          % (disagree, len(settings)))


if __name__ == "__main__":
    main()
