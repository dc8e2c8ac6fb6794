#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors into build/ and runs every test
# through ctest, the check of the Debian package among them, then does the same under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/. The fuzz targets are built
# with clang and libFuzzer into build-fuzz/ and each tries a fixed number of inputs from its kept
# corpus (fuzz/run_fuzz.sh runs one for longer).
# TOVREL_SKIP_SANITIZE=1 skips the sanitizer build; the fuzz targets run all the same.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh

tovrel_install_missing
tovrel_ensure_comma_locale
tovrel_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_WERROR=ON -DTOVREL_BUILD_TESTS=ON
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --parallel "$(nproc)"

tovrel_build build-fuzz -DTOVREL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOVREL_WERROR=ON
ctest --test-dir build-fuzz --output-on-failure --parallel "$(nproc)"

if [ "${TOVREL_SKIP_SANITIZE:-0}" != 1 ]; then
  tovrel_build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTOVREL_WERROR=ON -DTOVREL_SANITIZE=ON
  QT_QPA_PLATFORM=offscreen ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)"
fi
