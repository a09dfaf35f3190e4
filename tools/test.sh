#!/usr/bin/env bash
# Builds both Windows programs and the native one (plain and with sanitizers) and runs every
# test: the unit tests of both Windows builds under Wine, the native unit tests, the
# end-to-end tests of all three programs in a pseudo-terminal, and the fault-injection and
# fuzzing runs. Installs what is missing first. Exits non-zero when any test fails, and ends by
# saying how long each phase took.
# The 32-bit exe's tests need a kernel that runs 32-bit programs; elsewhere ctest shows them
# as skipped.
#   tools/test.sh         everything
#   tools/test.sh quick   the native program only: its unit, layering, end-to-end and fault
#                         tests, for the loop between edits
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
export WINEDEBUG=-all

# Each phase's time, said at the end however the run ends.
phases=()
started=$SECONDS
phase() {
  local name=$1 start=$SECONDS status=0
  shift
  echo "=== $name" >&2
  "$@" || status=$?
  phases+=("$(printf '%-40s %6d s' "$name" $((SECONDS - start)))")
  return "$status"
}
report() {
  echo "=== time by phase" >&2
  local line
  for line in "${phases[@]}"; do echo "$line" >&2; done
  printf '%-40s %6d s\n' "all" $((SECONDS - started)) >&2
}
trap report EXIT

# The builds start together, each with every core: none waits for another.
build() {
  local preset pids=() status=0
  for preset in "$@"; do cmake --preset "$preset" >/dev/null; done
  for preset in "$@"; do
    cmake --build --preset "$preset" -j"$jobs" >"build/$preset.build.log" 2>&1 &
    pids+=($!)
  done
  for preset in "$@"; do
    if ! wait "${pids[0]}"; then
      echo "the $preset build failed:" >&2
      tail -50 "build/$preset.build.log" >&2
      status=1
    fi
    pids=("${pids[@]:1}")
  done
  return "$status"
}

# The fault suite's figures: kill points by call kind, failures put to each program.
figures() {
  grep -ah -e '^kill sweep' -e '^faults put' -e '^a second run over' -e '^kill, then' \
    "build/$1/Testing/Temporary/LastTest.log" 2>/dev/null || true
}

tests() {
  local preset=$1 status=0
  shift
  ctest --preset "$preset" -j"$jobs" "$@" || status=$?
  figures "$preset"
  return "$status"
}

if [[ ${1:-} == quick ]]; then
  phase "installs" bash tools/ensure-deps.sh quick
  mkdir -p build
  phase "build: native" build native
  phase "tests: native" tests native -L quick
  exit 0
fi

phase "installs" bash tools/ensure-deps.sh tests
mkdir -p build
phase "builds: windows, windows-x86, native, native-asan" \
  build windows windows-x86 native native-asan
phase "fuzzing the save filter for 60 s" bash tools/fuzz.sh 60
for preset in windows windows-x86 native native-asan; do
  phase "tests: $preset" tests "$preset"
done
