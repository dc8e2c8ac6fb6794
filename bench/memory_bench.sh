#!/bin/bash
# The peak memory (maximum resident set size, from /usr/bin/time -v) of the companion with and
# without its GIS outputs and the density field, and of the sweep at a growing number of radius
# pairs, on one synthetic survey. Not a test: the figures depend on the machine (its processors
# above all, one worker each) and on the C library's allocator.
#
#   bench/memory_bench.sh BUILD_DIR [--points N] [--sweep-points N] [--field-radius R]
#
# Writes a survey of N points (default 2000000) and one of the sweep's size (default 300000) with
# tovrel-make-survey; every output goes to a folder of its own, removed at the end.
set -euo pipefail
build=${1:?usage: memory_bench.sh BUILD_DIR [options]}
shift
points=2000000 sweepPoints=300000 fieldRadius=2000
while [ $# -gt 0 ]; do
  case $1 in
    --points) points=$2; shift 2 ;;
    --sweep-points) sweepPoints=$2; shift 2 ;;
    --field-radius) fieldRadius=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/tovrel-make-survey" --points "$points" "$work/survey.txt"
"$build/bin/tovrel-make-survey" --points "$sweepPoints" "$work/sweep.txt"

# Prints one row: the label, the peak in MB, the peak in bytes a point beyond the plain run's, and
# the wall time.
base=""
peak() {
  local label=$1 count=$2
  shift 2
  /usr/bin/time -f "%M %e" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
    echo "$label: failed" >&2; cat "$work/err" >&2; exit 1; }
  read -r kb seconds <"$work/time"
  [ -z "$base" ] && base=$kb
  printf '| %s | %d MB | %+.0f | %s s |\n' "$label" $((kb / 1024)) \
    "$(echo "($kb - $base) * 1024 / $count" | bc -l)" "$seconds"
}

cli=("$build/bin/tovrel-density-cli" "$work/survey.txt" "$work/out.dat" --quiet --undefined skip)
echo "companion, $points points:"
echo "| run | peak | bytes a point beyond the plain run | wall |"
echo "|---|---|---|---|"
peak "plain" "$points" "${cli[@]}"
peak "--csv" "$points" "${cli[@]}" --csv "$work/out.csv"
peak "--gpkg" "$points" "${cli[@]}" --gpkg "$work/out.gpkg"
peak "--grid" "$points" "${cli[@]}" --grid "$work/out.tif"
peak "--csv --gpkg --grid" "$points" "${cli[@]}" --csv "$work/out.csv" --gpkg "$work/out.gpkg" \
  --grid "$work/out.tif"
peak "--field-radius $fieldRadius" "$points" "${cli[@]}" --field-radius "$fieldRadius"

echo
echo "sweep, $sweepPoints points:"
echo "| pairs | peak | bytes a point beyond 5 pairs | wall |"
echo "|---|---|---|---|"
base=""
for pairs in 5 10 20 40 80; do
  inner=$(seq -s, 300 30 $((300 + 30 * (pairs - 1))))
  peak "$pairs" "$sweepPoints" "$build/bin/tovrel-density-sweep" "$work/sweep.txt" --quiet \
    --undefined skip --inner "$inner"
done
