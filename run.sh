#!/usr/bin/env bash
# Installs what is missing, builds and starts the window.
# Without a display it runs the command-line companion on the bundled example instead.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh

tovrel_install_missing
# A first build makes the programs alone, without warnings as errors: a newer compiler's new
# warning must not stop a first run. A build folder that test.sh has made (tests, warnings as
# errors, all passed) is kept as it is, so the two scripts never rebuild each other's work.
if [ -f build/CMakeCache.txt ] && grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' build/CMakeCache.txt; then
  tovrel_build build
else
  tovrel_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_WERROR=OFF -DTOVREL_BUILD_TESTS=OFF
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec build/bin/tovrel-density
fi

echo "No display to open the window on; running the command-line companion on the example instead:"
result=build/example_tovrel.dat
build/bin/tovrel-density-cli examples/survey.txt "$result"
echo "Result file: $result"
