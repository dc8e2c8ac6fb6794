#!/bin/sh
# The density field's memory beyond the run: the companion's peak resident memory on a survey of
# 2,000,000 stations (tovrel-make-survey, 2.2 per km²) with --csv, without and with
# --field-radius 5000, and the difference per station.
#
#   bench/field_memory_bench.sh BUILD_DIR [DIR]
#
# Needs GNU time (/usr/bin/time). Not a test: the figures depend on the machine and its libraries.
set -eu
build=${1:?usage: bench/field_memory_bench.sh BUILD_DIR [DIR]}
dir=${2:-/tmp/tovrel-field-memory}
points=2000000
mkdir -p "$dir"
[ -f "$dir/survey.txt" ] || "$build/bin/tovrel-make-survey" --points $points --per-km2 2.2 --seed 1 "$dir/survey.txt"
peak() {
  /usr/bin/time -f "%M" "$build/bin/tovrel-density-cli" "$dir/survey.txt" "$dir/out.dat" --quiet \
    --undefined skip --csv "$dir/out.csv" "$@" 2>&1 >/dev/null | tail -n 1
}
plain=$(peak)
field=$(peak --field-radius 5000)
echo "peak without the field: $plain KB; with --field-radius 5000: $field KB"
echo "beyond the run: $(( (field - plain) * 1024 / points )) bytes a station"
