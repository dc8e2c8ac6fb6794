#!/usr/bin/env bash
# The terrain effect's benchmarks, figures for docs/terrain.md:
#   1. the pyramid on 20,000 stations and 4000 x 4000 cells of 30 m on two processors, and a
#      sample against the full-resolution prism sum (tovrel-terrain-bench);
#   2. the importer against GMT's `gmt gravprisms` (installed here if missing) on 1,500 stations
#      and 400 x 400 cells of 100 m, side by side in one run: GMT on one processor, the whole
#      import on two, and the two results held to each other (GMT's flat Earth aside).
#   3. the whole import on the 4000 x 4000 DEM with 20,000 stations, two processors.
# Usage: bench/terrain_bench.sh [BUILD_FOLDER]  (default build-release, else build)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-}"
if [[ -z "$build" ]]; then
  build="$here/build-release"
  [[ -x "$build/bin/tovrel-terrain-bench" ]] || build="$here/build"
fi
bin="$(cd "$build" && pwd)/bin"
scratch="$(mktemp -d -t tovrel-terrain-bench-XXXXXX)"
trap 'rm -rf "$scratch"' EXIT

if ! command -v gmt > /dev/null; then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends gmt
fi

if [[ "${TERRAIN_BENCH_SKIP_1:-}" != 1 ]]; then
echo "== 1. the pyramid: 20,000 stations, 4000 x 4000 cells of 30 m, 2 processors"
taskset -c 0,1 "$bin/tovrel-terrain-bench" 4000 20000 24
fi

echo "== 2. against gmt gravprisms: 1,500 stations, 400 x 400 cells of 100 m"
"$bin/tovrel-terrain-survey" "$scratch/gmt" 1500 400 100 > /dev/null
cd "$scratch/gmt"
gdal_translate -q -of XYZ dem.tif dem.xyz
awk '{print $1, $2, 0, $3}' dem.xyz > prisms.txt
awk -F, 'NR > 1 {print $2, $3, $4}' stations.csv > stations.xyz
start=$(date +%s.%N)
taskset -c 0 gmt gravprisms prisms.txt -E100 -D1000 -A -Nstations.xyz > gmt.txt
gmt_s=$(echo "$(date +%s.%N) - $start" | bc)
start=$(date +%s.%N)
taskset -c 0,1 "$bin/tovrel-density-import" stations.csv points.txt --x x --y y --faa faa \
  --height height --crs-from EPSG:32734 --dem dem.tif --stations-out map.csv 2> import.log
ours_s=$(echo "$(date +%s.%N) - $start" | bc)
printf 'gmt gravprisms, 1 processor: %.2f s; tovrel-density-import --dem, 2 processors: %.3f s; %.0f times faster\n' \
  "$gmt_s" "$ours_s" "$(echo "$gmt_s / $ours_s" | bc -l)"
"$bin/tovrel-terrain-bench" gmt dem.tif stations.csv gmt.txt

echo "== 3. the whole import: 20,000 stations on 4000 x 4000 cells of 30 m, 2 processors"
"$bin/tovrel-terrain-survey" "$scratch/large" 4 4000 30 > /dev/null
cd "$scratch/large"
awk 'BEGIN { srand(11); print "x,y,height,faa";
             for (k = 0; k < 20000; ++k)
               printf "%.2f,%.2f,%.2f,0\n", 400000 + 1000 + rand() * 118000,
                      7400000 - 1000 - rand() * 118000, 500 + rand() * 1000 }' > stations.csv
start=$(date +%s.%N)
taskset -c 0,1 "$bin/tovrel-density-import" stations.csv points.txt --x x --y y --faa faa \
  --height height --crs-from EPSG:32734 --dem dem.tif --stations-out map.csv 2> import.log
printf 'tovrel-density-import --dem: %.2f s\n' "$(echo "$(date +%s.%N) - $start" | bc)"
grep -E "terrain effect of" import.log

echo "== 4. a VRT mosaic of 3 x 3 such DEMs (12,000 x 12,000 cells), 20,000 stations, 2 processors"
for tj in 0 1 2; do
  for ti in 0 1 2; do
    x0=$((400000 + ti * 120000))
    y0=$((7400000 - tj * 120000))
    gdal_translate -q -of VRT -a_ullr $x0 $y0 $((x0 + 120000)) $((y0 - 120000)) dem.tif "t$ti$tj.vrt"
  done
done
gdalbuildvrt -q mosaic.vrt t*.vrt
awk 'BEGIN { srand(5); print "x,y,height,faa";
             for (k = 0; k < 20000; ++k)
               printf "%.2f,%.2f,%.2f,0\n", 500000 + rand() * 160000,
                      7300000 - rand() * 160000, 800 }' > mosaic_stations.csv
/usr/bin/time -f 'wall %e s, peak memory %M kB' taskset -c 0,1 "$bin/tovrel-density-import" \
  mosaic_stations.csv mosaic_points.txt --x x --y y --faa faa --height height \
  --crs-from EPSG:32734 --dem mosaic.vrt 2> mosaic.log || true
grep -E "terrain effect of|wall" mosaic.log
