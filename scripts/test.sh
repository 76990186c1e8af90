#!/usr/bin/env bash
# Installs the dependencies, builds the debug preset (sanitizers on) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset debug
cmake --build --preset debug -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --preset debug -j "$(nproc)" --output-on-failure
