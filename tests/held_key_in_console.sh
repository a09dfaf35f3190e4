#!/usr/bin/env bash
# A y held a moment too long, in Wine's console window under a virtual X server, whose key
# repeats arrive while the saves are corrected and after the closing request: the window must
# stay open until a key is pressed after the request.
#   held_key_in_console.sh LOADER EXE
# Exits 77 (skipped) where the kernel cannot run the loader; where a tool or the program is
# missing too, except in CI (CI=true), where that fails.
set -u
loader=$1 exe=$2
here=$(cd "$(dirname "$0")" && pwd)
if [[ $loader == */wine ]] && ! bash "$here/../tools/runs-32bit.sh"; then
  echo "skipped: this kernel runs no 32-bit programs"; exit 77
fi
cannot_run() {
  echo "cannot run: $1"
  [[ ${CI:-} == true ]] && exit 1
  exit 77
}
for tool in "$loader" Xvfb xdotool wineconsole; do
  command -v "$tool" >/dev/null || cannot_run "no $tool"
done
[[ -f $exe ]] || cannot_run "no program at $exe"

work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-held-key.XXXXXX")
display=:$((70 + RANDOM % 19))
cleanup() {
  WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1
  [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all DISPLAY=$display WINEDLLOVERRIDES='mscoree,mshtml='
Xvfb "$display" -screen 0 1024x400x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
mkdir -p "$work/Orvane"
# A save made by hand: a header, the fixed block, a state line to rewind.
{ printf 'ORVANE\0'; head -c 400 /dev/zero; printf '$lastScriptPointer\t812\n'; } > "$work/Orvane/scr000.sav"
"$loader" wineboot -i >/dev/null 2>&1
"$loader" reg add 'HKCU\Software\Quilmo\Orvane' /v InstallDir /d "Z:${work//\//\\}\\Orvane" /f >/dev/null 2>&1

# On a loaded machine Wine now and then ends a console, or has shown none, long after it was
# started: then everything in the prefix is ended and the console started again.
window=
for attempt in 1 2 3; do
  "$loader" wineconsole "$exe" >/dev/null 2>&1 &
  console=$!
  for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --class conhost.exe 2>/dev/null | head -n 1)
    [[ -n $window ]] && break 2
    kill -0 "$console" 2>/dev/null || break
    sleep 0.2
  done
  echo "no console window after start $attempt; starting it again"
  wineserver -k >/dev/null 2>&1
  wait "$console" 2>/dev/null
done
[[ -n $window ]] || { echo "no console window appeared"; exit 1; }
sleep 2  # the prompt is on the screen
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool keydown y
sleep 2  # X repeats the key meanwhile
xdotool keyup y
sleep 1
if ! kill -0 "$console" 2>/dev/null; then
  echo "FAIL: the held y closed the window before a key was pressed after the closing request"
  exit 1
fi
grep -q $'\$lastScriptPointer\t4' "$work/Orvane/scr000.sav" || { echo "FAIL: the y did not confirm"; exit 1; }
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key k
for _ in $(seq 50); do kill -0 "$console" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$console" 2>/dev/null; then echo "FAIL: a key pressed after the request did not end the program"; exit 1; fi
echo "the held y answered the prompt once; the window stayed open until the next key"
