#!/usr/bin/env bash
# Builds the shipping form of the game in build/shipping: optimised across translation units and by a profile of
# real play. An instrumented simulator first plays the training matches (a co-op wave with a boss, a four-device
# deathmatch, a survival run); then everything is built again, optimised by what those runs recorded.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
jobs="${BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
dir=build/shipping
cmake --preset shipping -DBW_PGO=GENERATE
cmake --build --preset shipping -j "$jobs" --target brasswick-sim
# Counts from an earlier run would be added to this one's.
rm -rf "$dir/profile"
for scenario in coop-wave match-four-devices survival; do
  echo "Recording the profile: $scenario"
  if ! "$dir/brasswick-sim" --scenario "assets/scenarios/$scenario.json" >/dev/null 2>"$dir/training.log"; then
    echo "The training match $scenario failed; its log: $dir/training.log" >&2
    exit 1
  fi
done
cmake --preset shipping -DBW_PGO=USE
cmake --build --preset shipping -j "$jobs"
echo "Shipping build ready in $dir"
