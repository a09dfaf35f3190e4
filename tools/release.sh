#!/usr/bin/env bash
# Builds the Windows programs players run, the 32-bit exes of the correction and of the restore
# program, and packs them with the player guide (UTF-8 with a byte order mark and CRLF line
# ends, as Notepad expects), the screenshot of a finished run and SHA256SUMS into
# dist/orvane-savefix-VERSION-windows.zip. Fails if an exe carries a manifest: a 32-bit program
# without one sees a legacy game's saves in the UAC VirtualStore, as the game does.
# Any clone of the same commit gives the same zip, byte for byte: the exe has no time stamp and
# no build folder in it, and every file in the zip carries the commit's time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/ensure-deps.sh release
cmake --preset windows-x86 >/dev/null
programs=(orvane-savefix orvane-savefix-restore)
cmake --build --preset windows-x86 -j"$(nproc)" --target "${programs[@]}"
for program in "${programs[@]}"; do
  exe=build/windows-x86/$program.exe
  if python3 tools/has-manifest.py "$exe"; then
    echo "release: $exe carries a manifest; players' saves in the VirtualStore would not be seen" >&2
    exit 1
  fi
done
version=$(cat build/windows-x86/version.txt)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p dist
files=(orvane-savefix.exe orvane-savefix-restore.exe README.txt)
for program in "${programs[@]}"; do cp "build/windows-x86/$program.exe" "$stage/"; done
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' docs/player-guide.txt; } > "$stage/README.txt"
if [[ -f docs/screenshot-finished.png ]]; then
  cp docs/screenshot-finished.png "$stage/screenshot.png"
  files+=(screenshot.png)
fi
(cd "$stage" && sha256sum "${files[@]}" > SHA256SUMS)
files+=(SHA256SUMS)
when=$(git log -1 --format=%ct 2>/dev/null || echo 0)
zip="$PWD/dist/orvane-savefix-$version-windows.zip"
rm -f "$zip"
(
  cd "$stage"
  export TZ=UTC  # a zip keeps local times
  touch -d "@$when" "${files[@]}"
  zip -q -X -D "$zip" "${files[@]}"
)
echo "$zip"
