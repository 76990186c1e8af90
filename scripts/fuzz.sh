#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one: scripts/fuzz.sh fuzz_packet_decode [seconds]
# New findings land in build/fuzz/findings/<target>/; copy a crashing input into fuzz/corpus/<target>/ once fixed.
# A target with a dictionary (fuzz/<target>.dict: the words its inputs are made of) is given it.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh <target> [seconds]}
seconds=${2:-300}
bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "$target" -j "$(nproc)"
work=build/fuzz/work/$target
mkdir -p "$work" "build/fuzz/findings/$target"
cp -n fuzz/corpus/"$target"/* "$work"/ 2>/dev/null || true
dict=()
if [ -e fuzz/"$target".dict ]; then dict=(-dict=fuzz/"$target".dict); fi
exec build/fuzz/bin/"$target" "$work" "${dict[@]}" -max_total_time="$seconds" -artifact_prefix="build/fuzz/findings/$target/" -print_final_stats=1
