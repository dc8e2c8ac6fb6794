#!/usr/bin/env bash
# Installs what is missing, builds and starts the window.
# Without a display it runs the command-line companion on the bundled example instead.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh

tovrel_install_missing
# The same configuration as test.sh, so that the two share one build.
tovrel_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_WERROR=ON

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec build/bin/tovrel-density
fi

echo "No display to open the window on; running the command-line companion on the example instead:"
result=build/example_tovrel.dat
build/bin/tovrel-density-cli examples/survey.txt "$result"
echo "Result file: $result"
