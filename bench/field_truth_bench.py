#!/usr/bin/env python3
"""The density field and the sweep's suggestion against surveys of known density.

    bench/field_truth_bench.py BUILD_DIR [--dir DIR] [--quick | --seeds N] [--kinds LIST]

Writes synthetic surveys (constant density, two domains 2.35 | 2.85 with a north-south contact
through the centre, a rugged one and a volcano whose anomaly follows the relief), runs
tovrel-density-sweep on each, runs tovrel-density-cli at the suggested setting (the command line
the sweep prints) and at every pair the sweep judged (with the field radius it gives for that
pair), and prints Markdown tables of:

  - constant and rugged surveys: the RMS error of the field's Bouguer anomaly against the true
    anomaly, (true - rho_field) nte, and of the one density's (the reference), over the stations
    with a field value, and their ratio;
  - two-domain surveys: the share of stations at least 10 km from the contact whose rho_field lies
    within 0.1 of the truth (a station without a value counts as a miss), at the suggested setting
    and at the best judged pair; near the survey's edge (within 5 km) the RMS Bouguer error of the
    field and of the one density;
  - every survey: the suggested radii and field radius, the share within 0.1 at the suggestion
    and at the best pair, the lopsided windows left out, the stations outside the rock range and
    those that took the reference near trusted d outside it (field_note "near values outside
    rock range"), at the suggestion and the most at any judged pair;
  - every group of surveys of one kind and station density: the suggested inner radii and field
    radii by seed and the largest ratio between them (the suggestion's stability);
  - the volcano: the stations outside the rock range and whether the Bouguer field keeps the
    summit a gravity high (the mean within 10 km of the summit, over the stations with a value,
    less the mean 15 to 25 km from it, against the same of the true anomaly and of the one
    density's), at the suggestion and at every judged pair.

Constant and two-domain surveys come from tovrel-make-survey (smooth terrain, 2 to 40 km
wavelengths); the rugged survey and the volcano are written here with the same Bouguer-slab
forward model (nte = 0.04193 mGal per metre of height, faa = density nte + regional trend + pom +
noise). Not a test: a benchmark whose figures go in docs/field.md and docs/sweep.md.
"""

import argparse
import csv
import math
import os
import random
import re
import shlex
import subprocess
import sys

BOUGUER = 0.04193
CX, CY = 500000.0, 5400000.0


def waves(rng, count, shortest, longest, sd):
    out = []
    total = 0.0
    for i in range(count):
        t = (i + rng.random()) / count
        wl = shortest * (longest / shortest) ** t
        d = rng.random() * math.pi
        k = 2 * math.pi / wl
        a = wl / longest
        out.append([k * math.cos(d), k * math.sin(d), rng.random() * 2 * math.pi, a])
        total += a * a / 2
    scale = sd / math.sqrt(total)
    for w in out:
        w[3] *= scale
    return out


def wave_sum(ws, x, y):
    return sum(a * math.cos(kx * (x - CX) + ky * (y - CY) + p) for kx, ky, p, a in ws)


def write_own_survey(path, kind, points, per_km2, seed):
    """A rugged survey (relief of 0.3 to 20 km wavelengths, 450 m sd, density 2.67) or a volcano
    (a cone 1500 m high and 12 km in radius over relief of 150 m sd, rock of 2.67 at the surface,
    and beneath the cone a dense body whose anomaly follows its relief: 0.04 mGal per metre of
    the cone's height, so that d over the cone comes out near 3.6)."""
    rng = random.Random(seed)
    side = 1000 * math.sqrt(points / per_km2)
    if kind == "rugged":
        terrain = waves(rng, 30, 300, 20000, 450)
    else:
        terrain = waves(rng, 16, 2000, 40000, 150)
    known = waves(rng, 3, 60000, 150000, 0.4)
    gx, gy = rng.uniform(-0.8, 0.8), rng.uniform(-0.8, 0.8)
    with open(path, "w") as f:
        f.write("x y point nte faa pom\n")
        for i in range(points):
            x = round((CX - side / 2 + rng.random() * side) * 100) / 100
            y = round((CY - side / 2 + rng.random() * side) * 100) / 100
            h = max(150.0, 900 + wave_sum(terrain, x, y))
            body = 0.0
            if kind == "volcano":
                r = math.hypot(x - CX, y - CY)
                cone = 1500 * max(0.0, 1 - r / 12000)
                h += cone
                body = 0.04 * cone
            nte = round(BOUGUER * h * 1000) / 1000
            pom = round(wave_sum(known, x, y) * 1000) / 1000
            trend = gx * (x - CX) / 1000 + gy * (y - CY) / 1000
            faa = 2.67 * nte + trend + body + pom + 0.05 * rng.gauss(0, 1)
            f.write("%.2f %.2f %d %.3f %.3f %.3f\n" % (x, y, i + 1, nte, faa, pom))


def true_density(survey, x):
    if survey["kind"] == "contact":
        return 2.35 if x < CX else 2.85
    return survey.get("density", 2.67)


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def run(cmd, cwd):
    return subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, check=True)


def evaluate(survey, rows, side):
    """Figures of one companion CSV against the truth."""
    west, east = CX - side / 2, CX + side / 2
    south, north = CY - side / 2, CY + side / 2
    far = within = 0
    sq_field = sq_one = 0.0
    n_field = 0
    edge_field = edge_one = 0.0
    n_edge = 0
    edge_within_field = edge_within_one = 0
    outside = 0
    near = 0
    ref = None
    for r in rows:
        x, y, nte = float(r["x"]), float(r["y"]), float(r["nte"])
        truth = true_density(survey, x)
        faa, pom = float(r["faa"]), float(r["pom"])
        if r["bouguer_reference"]:
            # The reference density from its anomaly (nte above 0 on these surveys).
            ref = (faa - pom - float(r["bouguer_reference"])) / nte
        if r["field_note"] == "outside rock range":
            outside += 1
        if r["field_note"] == "near values outside rock range":
            near += 1
        rho = float(r["rho_field"]) if r["rho_field"] else None
        counted = survey["kind"] != "contact" or abs(x - CX) >= 10000
        if counted:
            far += 1
            if rho is not None and abs(rho - truth) <= 0.1:
                within += 1
        edge = min(x - west, east - x, y - south, north - y) <= 5000
        if rho is not None and ref is not None:
            n_field += 1
            sq_field += ((truth - rho) * nte) ** 2
            sq_one += ((truth - ref) * nte) ** 2
            if edge:
                n_edge += 1
                edge_field += ((truth - rho) * nte) ** 2
                edge_one += ((truth - ref) * nte) ** 2
                edge_within_field += abs(truth - rho) <= 0.1
                edge_within_one += abs(truth - ref) <= 0.1
    lopsided = None
    return {
        "share": 100.0 * within / far if far else float("nan"),
        "rms_field": math.sqrt(sq_field / n_field) if n_field else float("nan"),
        "rms_one": math.sqrt(sq_one / n_field) if n_field else float("nan"),
        "edge_field": math.sqrt(edge_field / n_edge) if n_edge else float("nan"),
        "edge_one": math.sqrt(edge_one / n_edge) if n_edge else float("nan"),
        "edge_share_field": 100.0 * edge_within_field / n_edge if n_edge else float("nan"),
        "edge_share_one": 100.0 * edge_within_one / n_edge if n_edge else float("nan"),
        "outside": outside,
        "near": near,
        "stations": len(rows),
        "lopsided": lopsided,
    }


def volcano_shape(rows):
    def mean(values):
        return sum(values) / len(values) if values else float("nan")
    summit_field, ring_field, summit_true, ring_true, summit_ref, ring_ref = [], [], [], [], [], []
    for r in rows:
        x, y = float(r["x"]), float(r["y"])
        d = math.hypot(x - CX, y - CY)
        faa, pom, nte = float(r["faa"]), float(r["pom"]), float(r["nte"])
        true_anomaly = faa - pom - 2.67 * nte
        if d <= 10000:
            summit_true.append(true_anomaly)
            summit_ref.append(float(r["bouguer_reference"]))
            if r["bouguer_field"]:
                summit_field.append(float(r["bouguer_field"]))
        elif 15000 <= d <= 25000:
            ring_true.append(true_anomaly)
            ring_ref.append(float(r["bouguer_reference"]))
            if r["bouguer_field"]:
                ring_field.append(float(r["bouguer_field"]))
    return (mean(summit_field) - mean(ring_field), mean(summit_true) - mean(ring_true),
            mean(summit_ref) - mean(ring_ref), len(summit_field), len(summit_true))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--dir", default="/tmp/tovrel-field-truth")
    parser.add_argument("--quick", action="store_true", help="one seed per survey")
    parser.add_argument("--seeds", type=int, default=3,
                        help="seeds of the two-domain surveys (the others take one fewer)")
    parser.add_argument("--kinds", default="constant,contact,rugged,volcano",
                        help="the kinds of survey to run, comma-separated")
    args = parser.parse_args()
    kinds = args.kinds.split(",")
    bin_dir = os.path.abspath(os.path.join(args.build, "bin"))
    os.makedirs(args.dir, exist_ok=True)
    seeds = [1] if args.quick else list(range(1, args.seeds + 1))
    others = seeds[:max(1, len(seeds) - 1)]
    surveys = []
    for per in (2, 8):
        for seed in others:
            surveys.append({"kind": "constant", "per": per, "seed": seed})
    for per in (2, 4, 8, 16):
        for seed in seeds:
            surveys.append({"kind": "contact", "per": per, "seed": seed})
    for seed in others:
        surveys.append({"kind": "rugged", "per": 4, "seed": seed})
    surveys.append({"kind": "volcano", "per": 4, "seed": 1})
    surveys = [s for s in surveys if s["kind"] in kinds]

    points = 20000
    rows_out = []
    volcano_tables = []
    for s in surveys:
        name = "%s_%g_%d" % (s["kind"], s["per"], s["seed"])
        path = os.path.join(args.dir, name + ".txt")
        side = 1000 * math.sqrt(points / s["per"])
        if s["kind"] in ("constant", "contact"):
            cmd = [os.path.join(bin_dir, "tovrel-make-survey"), "--points", str(points),
                   "--per-km2", str(s["per"]), "--seed", str(s["seed"] + 10 * s["per"])]
            cmd += ["--density", "2.35", "--east-density", "2.85"] if s["kind"] == "contact" \
                else ["--density", "2.67"]
            run(cmd + [path], args.dir)
        else:
            write_own_survey(path, s["kind"], points, s["per"], s["seed"])
        sweep = run([os.path.join(bin_dir, "tovrel-density-sweep"), path, "--quiet", "--table",
                     name + "_sweep.csv"], args.dir)
        table = read_csv(os.path.join(args.dir, name + "_sweep.csv"))
        match = re.search(r"the companion at the suggested setting: (.*)", sweep.stderr)
        suggested = shlex.split(match.group(1))
        results = {}
        volcano_pairs = []
        for t in table:
            if not t["criterion"]:
                continue
            key = (t["inner"], t["outer"], t["field_radius"])
            out = name + "_%s_%s_%s" % key
            run([os.path.join(bin_dir, "tovrel-density-cli"), path, out + ".dat", "--inner",
                 t["inner"], "--outer", t["outer"], "--undefined", "skip", "--quiet",
                 "--field-radius", t["field_radius"], "--csv", out + ".csv"], args.dir)
            pair_rows = read_csv(os.path.join(args.dir, out + ".csv"))
            results[key] = evaluate(s, pair_rows, side)
            results[key]["suggested"] = t["suggested"] == "1"
            if s["kind"] == "volcano":
                volcano_pairs.append((key, results[key], volcano_shape(pair_rows)))
        # The suggested command as printed, run as given.
        suggested[0] = os.path.join(bin_dir, suggested[0])
        completed = run(suggested + ["--quiet"], args.dir)
        csv_path = os.path.join(args.dir, suggested[suggested.index("--csv") + 1])
        sug_rows = read_csv(csv_path)
        sug = evaluate(s, sug_rows, side)
        lop = re.search(r"\((\d+), ([\d.]+ %), left out for a lopsided window", completed.stdout)
        sug["lopsided"] = lop.group(2) if lop else "0 %"
        best = max(results.values(), key=lambda r: r["share"]) if results else sug
        inner = suggested[suggested.index("--inner") + 1]
        outer = suggested[suggested.index("--outer") + 1]
        field = suggested[suggested.index("--field-radius") + 1]
        extra = ""
        if s["kind"] == "volcano":
            f_shape, t_shape, r_shape, n_summit, n_all = volcano_shape(sug_rows)
            extra = ("within 10 km less 15 to 25 km: field %.1f mGal (%d of %d stations with a value), "
                     "true %.1f, one density %.1f" % (f_shape, n_summit, n_all, t_shape, r_shape))
        sug["near_most"] = max([r["near"] for r in results.values()] + [sug["near"]])
        rows_out.append((s, inner, outer, field, sug, best, extra))
        if volcano_pairs:
            volcano_tables.append((name, volcano_pairs))
        print("done", name, file=sys.stderr)

    print("| survey | per km² | seed | suggested inner/outer, field radius (m) | within 0.1: "
          "suggested, best pair | Bouguer RMS: field, one density, ratio | near edge RMS: field, "
          "one density | lopsided left out | outside rock range | near values outside: suggested, "
          "most of the judged pairs |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for s, inner, outer, field, sug, best, extra in rows_out:
        print("| %s | %g | %d | %s/%s, %s | %.1f %%, %.1f %% | %.3f, %.3f, %.2f | %.3f, %.3f | %s | "
              "%d | %d, %d |" % (s["kind"], s["per"], s["seed"], inner, outer, field, sug["share"],
                        best["share"], sug["rms_field"], sug["rms_one"],
                        sug["rms_field"] / sug["rms_one"] if sug["rms_one"] > 0 else float("nan"),
                        sug["edge_field"], sug["edge_one"], sug["lopsided"], sug["outside"],
                        sug["near"], sug["near_most"]))
        if extra:
            print("|  | | | volcano: %s | | | | | | |" % extra)

    print()
    print("| survey | per km² | suggested inner radius by seed (m) | field radius by seed (m) | "
          "largest ratio: inner, field radius |")
    print("|---|---|---|---|---|")
    groups = {}
    for s, inner, outer, field, sug, best, extra in rows_out:
        groups.setdefault((s["kind"], s["per"]), []).append((float(inner), float(field)))
    for (kind, per), settings in groups.items():
        inners = [i for i, _ in settings]
        fields = [f for _, f in settings]
        print("| %s | %g | %s | %s | %.2f, %.2f |" % (
            kind, per, ", ".join("%g" % i for i in inners), ", ".join("%g" % f for f in fields),
            max(inners) / min(inners), max(fields) / min(fields)))

    for name, pairs in volcano_tables:
        print()
        print("%s: at every judged pair, the Bouguer anomaly within 10 km of the summit less that "
              "15 to 25 km from it (mGal)" % name)
        print()
        print("| radii, field radius (m) | field | one density | true | stations within 10 km "
              "with a value | outside rock range | near values outside |")
        print("|---|---|---|---|---|---|---|")
        for (inner, outer, field), result, shape in pairs:
            f_shape, t_shape, r_shape, n_summit, n_all = shape
            print("| %s/%s, %s%s | %.1f | %.1f | %.1f | %d of %d | %d | %d |" % (
                inner, outer, field, " (suggested)" if result["suggested"] else "", f_shape,
                r_shape, t_shape, n_summit, n_all, result["outside"], result["near"]))


if __name__ == "__main__":
    main()
