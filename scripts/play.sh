#!/usr/bin/env bash
# Installs what is missing, builds the release preset and runs the game: the desktop client where a display
# and the client exist, otherwise a whole four-device match in the simulator, ending with who won.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset release
cmake --build --preset release -j "$jobs"
if [ -x build/release/apps/client/brasswick ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/apps/client/brasswick "$@"
fi
echo "No display or no desktop client: playing a four-device deathmatch headless (240 s of game time)."
exec bash scripts/headless-match.sh build/release
