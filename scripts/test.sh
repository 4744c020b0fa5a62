#!/usr/bin/env bash
# Installs what is missing, builds the dev preset (ASan + UBSan), runs every test, then each fuzz target briefly.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps.sh
jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"
bash scripts/fuzz.sh
