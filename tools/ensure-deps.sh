#!/usr/bin/env bash
# Installs the Debian packages a purpose needs, only those that are missing.
#   tools/ensure-deps.sh PURPOSE...
#     native      the Linux build and its unit tests (the demo)
#     quick       native, and the tools its fault tests use (tools/test.sh quick)
#     windows     the Windows builds, and Wine to run them: 64-bit, and 32-bit where the kernel
#                 runs 32-bit programs; the ja_JP locale, for Wine's code page 932
#     fuzz        clang and its sanitizer runtime, for the save filter's fuzzer
#     bench       the native build, for the benchmarks
#     tests       everything tools/test.sh runs: native, windows and fuzz, the tools the fault
#                 tests use (strace, mkfs.ext4, mount), and an X server and xdotool for the test
#                 in Wine's console window
#     release     the 32-bit Windows build and zip
#     screenshot  windows, an X server, xterm, xdotool and a Japanese font
# Order matters: wine32 upgrades libc6, which drops locales, so the locale comes after it; and a
# Wine prefix made before wine32 is installed cannot run any exe, so callers make theirs after.
# wine32 comes only where the kernel runs 32-bit programs (tools/runs-32bit.sh): elsewhere it
# cannot start, and /usr/bin/wine would pick it even for 64-bit programs.
set -euo pipefail

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

updated=false
install() {
  local missing=() package
  for package in "$@"; do installed "$package" || missing+=("$package"); done
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "Installing: ${missing[*]}" >&2
  if ! $updated; then
    "${sudo[@]}" apt-get update -qq
    updated=true
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >&2
}

native() { install cmake make g++ googletest libgtest-dev; }

mingw() {
  install cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix \
    binutils-mingw-w64-i686 googletest python3
}

windows() {
  mingw
  local wine32=()
  if bash "$(dirname "$0")/runs-32bit.sh"; then
    wine32=(wine32:i386)
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      "${sudo[@]}" dpkg --add-architecture i386
      updated=false
    fi
  fi
  install wine wine64 "${wine32[@]}" locales
  # Wine runs with code page 932 only where this locale exists.
  if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
    grep -qx 'ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null ||
      echo 'ja_JP.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo[@]}" locale-gen >/dev/null
  fi
}

fuzz() {
  install cmake make clang
  # The sanitizer runtime of the clang that is installed, whatever its version.
  install "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
}

bench() { native; }

[[ $# -gt 0 ]] || set -- native
for purpose in "$@"; do
  case "$purpose" in
    native) native ;;
    windows) native; windows ;;
    fuzz) fuzz ;;
    bench) bench ;;
    quick) native; install strace e2fsprogs util-linux ;;
    tests) native; windows; fuzz; install strace e2fsprogs util-linux xvfb xdotool ;;
    release) mingw; install zip ;;
    screenshot) native; windows; install xvfb xdotool x11-apps imagemagick fonts-ipafont-gothic fonts-dejavu-core xterm ;;
    *) echo "ensure-deps.sh: unknown purpose: $purpose" >&2; exit 2 ;;
  esac
done
