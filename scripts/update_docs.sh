#!/bin/bash
# Regenerates what the README and docs/ show from what the programs print and draw now: every
# shown output of a command of the build and every picture in docs/ that such a command makes
# (scripts/docs_check.py --update, which tells the rules). Run after a change to an output, then
# read the diff: the docs check in ctest (docs_check) compares the pages with the programs.
#
#   scripts/update_docs.sh [BUILD_DIR]     (default build/, built first)
#
# The windows' screenshots, docs/window.png and docs/result_view.png, are not made by a command
# and stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -d "$build" ]; then
  echo "update_docs.sh: no build folder $build; ./run.sh or ./test.sh makes build/" >&2
  exit 1
fi
cmake --build "$build" --target tovrel-density-cli tovrel-density-import tovrel-density-map \
  tovrel-density-sweep tovrel-make-survey
/usr/bin/python3 scripts/docs_check.py --update "$build"
git --no-pager diff --stat -- README.md docs examples/README.md || true
