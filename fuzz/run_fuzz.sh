#!/usr/bin/env bash
# Runs a fuzz target with the kept corpus.
#
#   fuzz/run_fuzz.sh TARGET SECONDS [LIBFUZZER_OPTION...]
#     builds the fuzz targets into build-fuzz/ (clang++-14, libFuzzer, AddressSanitizer and
#     UndefinedBehaviorSanitizer) and fuzzes TARGET for SECONDS, starting from its kept corpus
#     fuzz/corpus/TARGET/ and the inputs earlier runs found in build-fuzz/corpus/TARGET/, where
#     new ones go. An input that breaks a rule lands in build-fuzz/ as crash-*, leak-* or timeout-*.
#     Targets: number_fuzzer point_line_fuzzer result_reader_fuzzer cfg_record_fuzzer
#     density_engines_fuzzer import_table_fuzzer.
#
#   fuzz/run_fuzz.sh --runs N BINARY KEPT_CORPUS WORK_FOLDER
#     what the tests run: N inputs with a fixed seed, new inputs into an emptied WORK_FOLDER, so the
#     kept corpus is never written; an input that breaks a rule is left in WORK_FOLDER.
set -euo pipefail

if [ "${1:-}" = --runs ]; then
  [ $# -eq 5 ] || { echo "usage: $0 --runs N BINARY KEPT_CORPUS WORK_FOLDER" >&2; exit 2; }
  runs=$2
  binary=$(realpath "$3") kept=$(realpath "$4") work=$(realpath -m "$5")
  rm -rf "$work"
  mkdir -p "$work"
  cd "$work"
  exec "$binary" -runs="$runs" -seed=1 -timeout=60 -print_final_stats=1 "$work" "$kept"
fi

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [LIBFUZZER_OPTION...]" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2
cd "$(dirname "$0")/.."
if [ ! -d "fuzz/corpus/$target" ]; then
  echo "$0: no fuzz target $target (no fuzz/corpus/$target)" >&2
  exit 2
fi
. scripts/common.sh
tovrel_install_missing
tovrel_build build-fuzz -DTOVREL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo
mkdir -p "build-fuzz/corpus/$target"
cd build-fuzz
exec "bin/$target" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 "$@" \
  "corpus/$target" "../fuzz/corpus/$target"
