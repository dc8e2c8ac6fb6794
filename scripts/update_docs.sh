#!/bin/bash
# Regenerates what the README and docs/ show from what the programs print and draw now: every
# shown output of a command of the build and every picture in docs/ that such a command makes
# (scripts/docs_check.py --update, which tells the rules). Run after a change to an output, then
# read the diff: the docs check in ctest (docs_check) compares the pages with the programs.
#
#   scripts/update_docs.sh [BUILD_DIR]     (default build/, built first)
#
# The window's pictures, docs/window.png and docs/result_view.png, are taken of the window itself
# by tovrel-docs-screenshots (app/docs_screenshots.cpp) on the offscreen platform, in a scratch
# folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -d "$build" ]; then
  echo "update_docs.sh: no build folder $build; ./run.sh or ./test.sh makes build/" >&2
  exit 1
fi
cmake --build "$build" --target tovrel-density-cli tovrel-density-import tovrel-density-map \
  tovrel-density-sweep tovrel-make-survey tovrel-docs-screenshots
/usr/bin/python3 scripts/docs_check.py --update "$build"

docs=$PWD/docs
bin=$(cd "$build/bin" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/examples"
cp examples/survey.txt "$scratch/examples/"
"$bin/tovrel-density-import" examples/southern-africa-gravity.csv "$scratch/southern-africa.txt" \
  --lon longitude --lat latitude --height height_sea_level_m --gravity gravity_mgal \
  --crs-to "+proj=tmerc +lon_0=22 +datum=WGS84 +units=m" 2>/dev/null
# The offscreen platform's own notes (no runtime folder, no raise()) are left out of the messages.
if ! (cd "$scratch" && QT_QPA_PLATFORM=offscreen "$bin/tovrel-docs-screenshots" \
  "$scratch/southern-africa.txt" "$docs" 2>"$scratch/screenshots.err"); then
  grep -v "XDG_RUNTIME_DIR\|does not support" "$scratch/screenshots.err" >&2
  echo "update_docs.sh: the window's pictures could not be taken" >&2
  exit 1
fi
git --no-pager diff --stat -- README.md docs examples/README.md || true
