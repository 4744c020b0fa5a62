#!/usr/bin/env bash
# The match a user without a screen sees: the four-device deathmatch in the simulator of the build folder $1,
# printing who won and every player's kills, deaths, score and money. Further arguments go to brasswick-sim.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:?usage: headless-match.sh BUILD_DIR [brasswick-sim options]}"
shift
exec "$build/brasswick-sim" --scenario assets/scenarios/match-four-devices.json --result --quiet "$@"
