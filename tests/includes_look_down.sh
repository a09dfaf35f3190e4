#!/usr/bin/env bash
# Fails when a file under src/ includes one from a folder above its own, or when the code around
# the program reaches where it should not. The folders of src/, from the top: app (the
# dialogue), correction (saves and history), texts (the player's texts and how they are said),
# platform (the thin calls into Windows or Linux, a folder for each facility: files, console,
# registry, processes, text; an include from platform/ names the facility's folder). Around them: support/ serves tests/, tools/,
# bench/ and fuzz/ and uses only src/; tests/ and tools/ never include from each other.
set -u
cd "$(dirname "$0")/.." || exit 1
layers=(platform texts correction app)
facilities=(files console registry processes text)
is_facility() {
  local facility
  for facility in "${facilities[@]}"; do [[ $facility == "$1" ]] && return 0; done
  return 1
}
rank() {
  local i
  for i in "${!layers[@]}"; do [[ ${layers[$i]} == "$1" ]] && { echo "$i"; return; }; done
  echo -1
}
includes() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"; }
status=0
while IFS= read -r file; do
  layer=${file#src/}
  own=$(rank "${layer%%/*}")
  if [[ $own -lt 0 ]]; then
    echo "$file: in a folder that is no layer"
    status=1
    continue
  fi
  if [[ $layer == platform/* ]]; then
    facility=${layer#platform/}
    if [[ $facility != */* ]] || ! is_facility "${facility%%/*}"; then
      echo "$file: in platform/ but in no facility's folder (${facilities[*]})"
      status=1
    fi
  fi
  while IFS= read -r included; do
    folder=${included%%/*}
    [[ $folder == "$included" ]] && continue  # a system header or one beside it
    if [[ $folder == platform ]]; then
      facility=${included#platform/}
      if [[ $facility != */* ]] || ! is_facility "${facility%%/*}"; then
        echo "$file includes $included, which names no facility's folder"
        status=1
      fi
    fi
    if [[ $(rank "$folder") -gt $own ]]; then
      echo "$file includes $included, from a layer above its own"
      status=1
    fi
  done < <(includes "$file")
done < <(find src -type f | sort)

# Where each folder's includes may be found: its own files, then the folders it may use.
declare -A may=(
  [support]="support src"
  [tests]="tests tests/support support src"
  [tools]="tools support src"
  [bench]="bench support src"
  [fuzz]="fuzz support src"
)
for top in "${!may[@]}"; do
  while IFS= read -r file; do
    while IFS= read -r included; do
      found=false
      for folder in $(dirname "$file") ${may[$top]}; do
        [[ -f $folder/$included ]] && { found=true; break; }
      done
      if ! $found; then
        echo "$file includes $included, which is in none of: ${may[$top]}"
        status=1
      fi
    done < <(includes "$file")
  done < <(find "$top" -name '*.cpp' -o -name '*.h')
done
exit $status
