#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the game: the desktop client where a display
# and the client exist, otherwise a headless demo match of the simulator.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset release
cmake --build --preset release -j "$jobs"
if [ -x build/release/apps/client/brasswick ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/apps/client/brasswick "$@"
fi
echo "No display or no desktop client: running the headless demo."
build/release/brasswick-sim --scene Demo --frames 600 --trace --quiet | tail -n 3
