#!/usr/bin/env bash
# Installs what is missing, builds and starts the window.
# Without a display it runs the command-line companion on the bundled example instead.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh

tovrel_install_missing
# The programs alone, and without warnings as errors: a newer compiler's new warning must not stop
# a first run. test.sh builds with them into a folder of its own.
tovrel_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_WERROR=OFF -DTOVREL_BUILD_TESTS=OFF

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec build/bin/tovrel-density
fi

echo "No display to open the window on; running the command-line companion on the example instead:"
result=build/example_tovrel.dat
build/bin/tovrel-density-cli examples/survey.txt "$result"
echo "Result file: $result"
