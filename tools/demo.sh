#!/usr/bin/env bash
# Runs the tool on a demo installation made for the occasion: a Wine-style prefix whose
# registry names a game folder with three save slots and read-history files. Answer the
# prompt with y or n; afterwards the demo shows what happened to each file.
#   tools/demo.sh           the correction
#   tools/demo.sh restore   the correction, then the restore program that puts the saves and the
#                           read history back
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-correct}
[[ $mode == correct || $mode == restore ]] || { echo "usage: tools/demo.sh [restore]" >&2; exit 2; }

bash tools/ensure-deps.sh native
cmake --preset native >/dev/null
cmake --build --preset native -j"$(nproc)" --target orvane-savefix orvane-savefix-restore \
  orvane-demo >/dev/null

demo=$(mktemp -d "${TMPDIR:-/tmp}/orvane-demo.XXXXXX")
build/native/tools/orvane-demo setup "$demo/wineprefix" "$demo/Orvane"
echo "Demo installation: $demo/Orvane (registry: $demo/wineprefix/user.reg)"
echo
WINEPREFIX="$demo/wineprefix" build/native/orvane-savefix
build/native/tools/orvane-demo report "$demo/Orvane"
if [[ $mode == restore ]]; then
  echo
  echo "Now the restore program, which puts back each save and the read history as they were before the correction:"
  echo
  WINEPREFIX="$demo/wineprefix" build/native/orvane-savefix-restore
  build/native/tools/orvane-demo report "$demo/Orvane"
fi
