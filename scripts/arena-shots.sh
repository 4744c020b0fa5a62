#!/usr/bin/env bash
# One picture of each arena, taken by the desktop client with no display: build/shots/<arena>.png.
set -euo pipefail
cd "$(dirname "$0")/.."
client="${CLIENT:-build/release/apps/client/brasswick}"
[ -x "$client" ] || { echo "arena-shots: build the client first ($client)" >&2; exit 1; }
mkdir -p build/shots
for arena in "Game map_0" "Game map_1" "Game map_2" "Game map_3" "Game map_4" "Game map_5" "Offline_0" "Tutorial"; do
    xvfb-run -a "$client" --arena "$arena" --frames 240 --seed 7 --screenshot "build/shots/$arena.png" --quiet
    echo "build/shots/$arena.png"
done
