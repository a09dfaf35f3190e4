#!/usr/bin/env bash
# Runs the whole fault suite, every kill point included, on the native program and on both
# Windows exes under Wine (the 32-bit one where the kernel runs 32-bit programs). CI runs the
# same suite with a sample of the kill points under Wine. Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/ensure-deps.sh tests
export WINEDEBUG=-all ORVANE_FAULTS_FULL=1
for preset in windows windows-x86 native; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$(nproc)"
done
ctest --preset native -R '^fault_injection' --verbose
