#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors into build/ and runs every test
# through ctest, the check of the Debian package among them. Then the engine's tests run twice
# more: with the estimate's form for targets without SSE2 (build-no-sse2/), and built by Clang
# under ThreadSanitizer with the locking annotations checked (build-tsan/). The fuzz targets are
# built with clang and libFuzzer into build-fuzz/ and each tries a fixed number of inputs from its
# kept corpus (fuzz/run_fuzz.sh runs one for longer). Last, every test runs under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/.
# TOVREL_SKIP_SANITIZE=1 skips the last build.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh

tovrel_install_missing
tovrel_ensure_comma_locale
tovrel_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_WERROR=ON -DTOVREL_BUILD_TESTS=ON
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --parallel "$(nproc)"

TOVREL_BUILD_TARGETS=density_tests tovrel_build build-no-sse2 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOVREL_WERROR=ON -DTOVREL_NO_SSE2=ON
build-no-sse2/tests/density_tests --gtest_brief=1

TOVREL_BUILD_TARGETS="density_tests store_tests" tovrel_build build-tsan -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOVREL_WERROR=ON -DTOVREL_TSAN=ON
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --label-regex '^engine$' --output-on-failure \
  --parallel "$(nproc)"

tovrel_build build-fuzz -DTOVREL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOVREL_WERROR=ON
ctest --test-dir build-fuzz --output-on-failure --parallel "$(nproc)"

if [ "${TOVREL_SKIP_SANITIZE:-0}" != 1 ]; then
  tovrel_build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTOVREL_WERROR=ON -DTOVREL_SANITIZE=ON
  QT_QPA_PLATFORM=offscreen ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)"
fi
