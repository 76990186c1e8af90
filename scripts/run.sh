#!/usr/bin/env bash
# Installs the dependencies, builds the release preset and runs the main job: zan-cmd-line on the mock device.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"

# A short pipe session against a mock device file in a fresh temporary folder: read the configuration,
# write a change, commit, read it again and close. Each line printed is one reply.
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
printf '%s\n' \
  '{"cmd":"init_cli","params":{"customer_code":"WW000"}}' \
  '{"cmd":"controller_cfg_get","password":"Demo-1234"}' \
  '{"cmd":"controller_cfg_set","password":"Demo-1234","params":{"area_size_x":12000,"cfg_pc_name":"README-PC"}}' \
  '{"cmd":"commit","password":"Demo-1234","params":{"cfg_pc_name":"README-PC"}}' \
  '{"cmd":"controller_cfg_get","password":"Demo-1234"}' \
  '{"cmd":"close"}' |
  TEMP="$folder" build/release/bin/zan-cmd-line -json-pipe 0 -device mock || status=$?
echo "zan-cmd-line exit code: ${status:-0}"
exit "${status:-0}"
