#!/usr/bin/env bash
# Builds the libFuzzer targets (the `fuzz` preset: clang 14, ASan + UBSan) and runs each for FUZZ_SECONDS.
# Without FUZZ_SECONDS each runs 20 s from its seeds alone (what CI and scripts/test.sh run: replaying a grown
# corpus would take longer than that); with it, the corpora under build/fuzz/corpus/<target> are kept and grow
# run by run. A fault stops its target, leaves the input under build/fuzz/findings/ and fails the script.
#   FUZZ_SECONDS=3600 bash scripts/fuzz.sh           # longer
#   FUZZ_TARGETS=wire FUZZ_JOBS=4 bash scripts/fuzz.sh  # one target, four processes (libFuzzer -fork)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds="${FUZZ_SECONDS:-20}"
corpora=build/fuzz/corpus
if [ -z "${FUZZ_SECONDS:-}" ]; then corpora=build/fuzz/brief; rm -rf "$corpora"; fi
targets="${FUZZ_TARGETS:-wire room room_server}"
fuzz_jobs="${FUZZ_JOBS:-1}"
build_jobs="${BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$build_jobs" --target fuzz_wire_seeds $(printf 'fuzz_%s ' $targets)

out=build/fuzz
mkdir -p "$out/findings"
status=0
for t in $targets; do
  corpus="$corpora/$t"
  mkdir -p "$corpus"
  if [ "$t" = wire ]; then "$out/fuzz/fuzz_wire_seeds" "$corpus"; fi
  log="$out/fuzz-$t.log"
  echo "fuzz: $t for ${seconds} s (log $log)"
  extra=()
  if [ "$fuzz_jobs" -gt 1 ]; then extra+=(-fork="$fuzz_jobs"); fi
  # A room input is a run of calls: long ones from the start, not grown from four bytes.
  if [ "$t" = room ]; then extra+=(-len_control=0 -max_len=1024); fi
  # A server input is records of datagrams and ticks; room for several 255-byte ones.
  if [ "$t" = room_server ]; then extra+=(-max_len=4096 -rss_limit_mb=2048); fi
  if "$out/fuzz/fuzz_$t" "$corpus" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
      -artifact_prefix="$out/findings/$t-" "${extra[@]}" >"$log" 2>&1; then
    # -fork prints no final stats, only its last progress line.
    { grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|#[0-9]+ +DONE)' "$log" ||
      grep -E '^#[0-9]+: ' "$log" | tail -n 1; } | sed "s/^/fuzz: $t: /"
  else
    status=1
    echo "fuzz: $t FOUND A FAULT; the end of its log:" >&2
    tail -n 40 "$log" >&2
  fi
done
exit $status
