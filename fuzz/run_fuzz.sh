#!/usr/bin/env bash
# Runs a fuzz target with the kept corpus.
#
#   fuzz/run_fuzz.sh TARGET SECONDS [LIBFUZZER_OPTION...]
#     builds the fuzz targets into build-fuzz/ (clang++-14, libFuzzer, AddressSanitizer and
#     UndefinedBehaviorSanitizer) and fuzzes TARGET for SECONDS, starting from its kept corpus
#     fuzz/corpus/TARGET/ and the inputs earlier runs found in build-fuzz/corpus/TARGET/, where
#     new ones go. An input that breaks a rule lands in build-fuzz/ as crash-*, leak-* or timeout-*.
#     Targets: number_fuzzer point_line_fuzzer result_reader_fuzzer cfg_record_fuzzer
#     density_engines_fuzzer import_table_fuzzer crs_fuzzer command_line_fuzzer.
#
#   fuzz/run_fuzz.sh --runs N BINARY KEPT_CORPUS WORK_FOLDER
#     what the tests run: N inputs with a fixed seed, new inputs into an emptied WORK_FOLDER, so the
#     kept corpus is never written; an input that breaks a rule is left in WORK_FOLDER.
#
# Both take the target's own options from target_options below: the longest input (libFuzzer
# would otherwise cap the inputs at the longest of the kept corpus) and the dictionary
# fuzz/dict/TARGET.dict where there is one.
set -euo pipefail

fuzz_dir=$(cd "$(dirname "$0")" && pwd)

# The libFuzzer options of target $1, one a line.
target_options() {
  case $1 in
    # Point files, tables and CRS texts of many lines: room for hundreds of them.
    density_engines_fuzzer | point_line_fuzzer | result_reader_fuzzer | import_table_fuzzer | \
      crs_fuzzer)
      echo -max_len=16384 ;;
    *) echo -max_len=4096 ;;
  esac
  if [ -f "$fuzz_dir/dict/$1.dict" ]; then echo "-dict=$fuzz_dir/dict/$1.dict"; fi
}

if [ "${1:-}" = --runs ]; then
  [ $# -eq 5 ] || { echo "usage: $0 --runs N BINARY KEPT_CORPUS WORK_FOLDER" >&2; exit 2; }
  runs=$2
  binary=$(realpath "$3") kept=$(realpath "$4") work=$(realpath -m "$5")
  mapfile -t options < <(target_options "$(basename "$binary")")
  rm -rf "$work"
  mkdir -p "$work"
  cd "$work"
  exec "$binary" -runs="$runs" -seed=1 -timeout=60 -print_final_stats=1 "${options[@]}" \
    "$work" "$kept"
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
mapfile -t options < <(target_options "$target")
cd build-fuzz
exec "bin/$target" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 "${options[@]}" \
  "$@" "corpus/$target" "../fuzz/corpus/$target"
