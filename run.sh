#!/usr/bin/env bash
# Installs what is missing, builds and reports what was built.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/common.sh

tovrel_install_missing
tovrel_build build -DCMAKE_BUILD_TYPE=Release
echo "Built into build/bin:"
ls build/bin
