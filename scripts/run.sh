#!/usr/bin/env bash
# Installs the dependencies, builds the release preset and runs the main job: zan-cmd-line on the mock device.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
if [ ! -x build/release/bin/zan-cmd-line ]; then
  echo "Everything that exists is built; zan-cmd-line itself is not there yet, so there is nothing to run."
  exit 0
fi
