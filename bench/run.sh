#!/usr/bin/env bash
# Runs the benchmarks: the save filter in memory against a stdio copy and memcpy, whole runs of
# the program against two copies that keep saves safe (one flush a save; and a folder flush a
# save more), and peak memory with very large saves. Not part of the tests.
#   bench/run.sh [stream|whole|realistic|again|memory]...   (default: all five)
# `again` runs a first and a second run of the program, and of ORVANE_OTHER (another build of
# it) when that is set.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/ensure-deps.sh bench
cmake --preset native >/dev/null
cmake --build --preset native -j"$(nproc)" --target orvane-savefix stream_bench whole_run >/dev/null

program=build/native/orvane-savefix
parts=("$@")
[[ ${#parts[@]} -gt 0 ]] || parts=(stream whole realistic again memory)
for part in "${parts[@]}"; do
  case "$part" in
    stream)
      echo "goals: filter / stdio copy >= 0.5 on 11-byte lines, >= 0.9 on 30-80-byte lines"
      build/native/bench/stream_bench 64 7 ;;
    whole)
      echo "goals at 256 saves of 4 MiB, each shape: wall ratio <= 1.0 against the copy that"
      echo "flushes the folder a save, CPU ratio <= 1.4"
      for shape in mixed pointer long; do
        build/native/bench/whole_run "$program" ratio "$shape" 256 4096 9
      done ;;
    realistic)
      # The game's own saves are tens of KiB.
      echo "goals at 256 saves of 32 KiB: wall ratio <= 1.05 against the copy with one flush a"
      echo "save, <= 0.75 against the copy that also flushes the folder a save"
      build/native/bench/whole_run "$program" ratio mixed 256 32 15
      echo "an installation of 20 saves of 32 KiB"
      build/native/bench/whole_run "$program" ratio mixed 20 32 15 ;;
    again)
      echo "goals: a second run over the folder a first left takes at most half the first's time"
      for kib in 32 4096; do
        rounds=15
        [[ $kib -gt 32 ]] && rounds=5
        build/native/bench/whole_run "$program" again "${ORVANE_OTHER:-$program}" mixed 256 "$kib" "$rounds"
      done ;;
    memory) build/native/bench/whole_run "$program" memory ;;
    *) echo "unknown part: $part" >&2; exit 2 ;;
  esac
done
