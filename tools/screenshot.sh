#!/usr/bin/env bash
# Takes the pictures players see first: the program on the demo installation, driven by real
# key events, in a terminal window under a virtual X server. Saves the prompt and the finished
# run as docs/screenshot-prompt.png and docs/screenshot-finished.png, cropped to the text.
# The window is xterm with DejaVu Sans Mono and a Japanese font (IPAGothic), showing the exe's console under Wine:
# like a Windows console, it draws Latin letters and digits half-width and kana and kanji
# full-width. Wine's own console window gives every character a full-width cell.
# Uses the 32-bit exe, the one players run, where this kernel runs 32-bit programs, and the
# 64-bit exe elsewhere (it shows the same texts).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/ensure-deps.sh screenshot
for preset in windows windows-x86 native; do
  cmake --preset "$preset" >/dev/null
done
cmake --build --preset native -j"$(nproc)" --target orvane-demo >/dev/null
if bash tools/runs-32bit.sh; then
  loader=/usr/lib/wine/wine preset=windows-x86
else
  echo "screenshot: this kernel runs no 32-bit programs; taking the 64-bit exe" >&2
  loader=/usr/lib/wine/wine64 preset=windows
fi
cmake --build --preset "$preset" -j"$(nproc)" --target orvane-savefix >/dev/null
exe=$PWD/build/$preset/orvane-savefix.exe

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-screenshot.XXXXXX")
display=:$((90 + RANDOM % 9))
cleanup() {
  WINEPREFIX=$work/wineprefix wineserver -k >/dev/null 2>&1 || true
  [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The demo's game folder, registered in a Wine prefix of its own.
build/native/tools/orvane-demo setup "$work/native-prefix" "$work/Orvane" >/dev/null
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all DISPLAY=$display LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
Xvfb "$display" -screen 0 1600x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
"$loader" wineboot -i >/dev/null 2>&1
"$loader" reg add 'HKCU\Software\Quilmo\Orvane' /v InstallDir /d "Z:${work//\//\\}\\Orvane" /f >/dev/null 2>&1

xterm -fa 'DejaVu Sans Mono' -fd IPAGothic -fs 13 -geometry 110x14 -bg black -fg '#d0d0d0' -cr black -xrm 'XTerm*cjkWidth: true' \
  -e "$loader" "$exe" >/dev/null 2>&1 &
terminal=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --class xterm 2>/dev/null | head -n 1 || true)
  [[ -n $window ]] && break
  sleep 0.2
done
[[ -n $window ]] || { echo "screenshot: no terminal window appeared" >&2; exit 1; }
# The picture holds the text and a small margin, nothing of the empty window around it.
shoot() {
  sleep 3
  xwd -silent -id "$window" | convert xwd:- -trim +repage -bordercolor black -border 12 "png:$1"
}
# Keys go to the focused window, as when a player types; there is no window manager to focus it.
press() { xdotool windowfocus --sync "$window" 2>/dev/null; xdotool key "$1"; }

shoot docs/screenshot-prompt.png
press y
shoot docs/screenshot-finished.png
press k
for _ in $(seq 50); do kill -0 "$terminal" 2>/dev/null || break; sleep 0.2; done
echo "docs/screenshot-prompt.png docs/screenshot-finished.png"
