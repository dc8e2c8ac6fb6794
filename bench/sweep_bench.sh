#!/bin/bash
# Measures a radius sweep against the companion's single run of the sweep's largest pair, on one
# survey, and prints the wall and CPU times (all threads) and their ratios. Not a test: the figures
# depend on the machine and on its other load, so the programs run --repeat times in turns and
# the least time of each counts. Run it under taskset to hold both to the same processors.
#
#   bench/sweep_bench.sh BUILD_DIR [--points N] [--per-km2 P] [--inner LIST] [--ratio K]
#                        [--survey FILE] [--columns LETTERS] [--repeat R]
#
# Without --survey it writes a synthetic survey with tovrel-make-survey (default 300000 points,
# 2.2 per km2). Without --inner the sweep takes its own radii from the station spacing, and the
# companion runs at the largest pair that the sweep reports.
#
# Its files go into a temporary folder, removed on every way out. It stops with a message saying
# why: a missing program, survey or option value, or a program that fails (with its own message).
set -euo pipefail
usage="usage: bench/sweep_bench.sh BUILD_DIR [--points N] [--per-km2 P] [--inner LIST] [--ratio K] [--survey FILE] [--columns LETTERS] [--repeat R]"
stop() {
  echo "sweep_bench.sh: $*" >&2
  exit 1
}
[ $# -ge 1 ] || { echo "$usage" >&2; exit 2; }
build=$1
shift
points=300000 perkm2=2.2 inner="" ratio=5 survey="" columns=ABCDEF repeat=3
while [ $# -gt 0 ]; do
  case $1 in
    --points|--per-km2|--inner|--ratio|--survey|--columns|--repeat)
      [ $# -ge 2 ] || { echo "sweep_bench.sh: $1 needs a value; $usage" >&2; exit 2; } ;;&
    --points) points=$2; shift 2 ;;
    --per-km2) perkm2=$2; shift 2 ;;
    --inner) inner=$2; shift 2 ;;
    --ratio) ratio=$2; shift 2 ;;
    --survey) survey=$2; shift 2 ;;
    --columns) columns=$2; shift 2 ;;
    --repeat) repeat=$2; shift 2 ;;
    *) echo "sweep_bench.sh: unknown option $1; $usage" >&2; exit 2 ;;
  esac
done
for program in tovrel-density-sweep tovrel-density-cli tovrel-make-survey; do
  [ -x "$build/bin/$program" ] || stop "no $build/bin/$program: build the programs first"
done
for tool in bc awk; do
  command -v "$tool" >/dev/null || stop "needs $tool, which is not installed"
done
if [ -n "$survey" ] && { [ ! -f "$survey" ] || [ ! -r "$survey" ]; }; then
  stop "the survey $survey is not a file that can be read"
fi
work=$(mktemp -d) || stop "cannot make a temporary folder"
trap 'rm -rf "$work"' EXIT
if [ -z "$survey" ]; then
  survey=$work/survey.txt
  "$build/bin/tovrel-make-survey" --points "$points" --per-km2 "$perkm2" "$survey" >/dev/null ||
    stop "tovrel-make-survey could not write the survey (its message above)"
fi
sweepArgs=(--quiet --columns "$columns" --outer-ratio "$ratio" --table "$work/table.csv")
[ -n "$inner" ] && sweepArgs+=(--inner "$inner")

# The two programs run in turns, R times each, so that a change in the machine's other load
# reaches both alike; of each, the least wall time counts, with the CPU time of that run.
measure() {
  local start end usage wall cpu
  start=$(date +%s.%N)
  usage=$( { /usr/bin/env TIMEFORMAT='%U %S' bash -c 'time "$@" >/dev/null 2>&1' _ "$@"; } 2>&1 )
  end=$(date +%s.%N)
  wall=$(echo "$end - $start" | bc -l)
  cpu=$(echo "$usage" | awk '{print $1 + $2}')
  echo "$wall $cpu"
}

sweepCommand=("$build/bin/tovrel-density-sweep" "${sweepArgs[@]}" "$survey")
"${sweepCommand[@]}" >/dev/null 2>"$work/sweep.err" || {
  cat "$work/sweep.err" >&2
  stop "the sweep failed on $survey (its message above)"
}
largest=$(tail -n 1 "$work/table.csv" | cut -d, -f1,2)
pairs=$(($(wc -l <"$work/table.csv") - 1))
innerMax=${largest%,*} outerMax=${largest#*,}
cliCommand=("$build/bin/tovrel-density-cli" --quiet --columns "$columns" --inner "$innerMax"
  --outer "$outerMax" "$survey" "$work/result.dat")
sweepWall="" sweepCpu="" cliWall="" cliCpu=""
for _ in $(seq "$repeat"); do
  read -r wall cpu < <(measure "${sweepCommand[@]}")
  if [ -z "$sweepWall" ] || (( $(echo "$wall < $sweepWall" | bc -l) )); then
    sweepWall=$wall sweepCpu=$cpu
  fi
  read -r wall cpu < <(measure "${cliCommand[@]}")
  if [ -z "$cliWall" ] || (( $(echo "$wall < $cliWall" | bc -l) )); then
    cliWall=$wall cliCpu=$cpu
  fi
done
printf -v sweepWall '%.3f' "$sweepWall"
printf -v cliWall '%.3f' "$cliWall"
echo "survey: $(basename "$survey"), $(grep -c . "$survey") lines; sweep of $pairs pairs," \
  "largest $innerMax/$outerMax m; least of $repeat runs each, in turns"
echo "| program | wall [s] | CPU [s] |"
echo "|---|---|---|"
echo "| tovrel-density-cli at $innerMax/$outerMax m | $cliWall | $cliCpu |"
echo "| tovrel-density-sweep, $pairs pairs | $sweepWall | $sweepCpu |"
echo "| ratio | $(echo "scale=2; $sweepWall / $cliWall" | bc -l) | $(echo "scale=2; $sweepCpu / $cliCpu" | bc -l) |"
