#!/usr/bin/env bash
# Fails when a file under src/ includes one from a folder above its own. The folders, from the
# top: app (the dialogue), correction (saves and history), console (texts and their output),
# platform (the thin calls into Windows or Linux).
set -u
cd "$(dirname "$0")/../src" || exit 1
layers=(platform console correction app)
rank() {
  local i
  for i in "${!layers[@]}"; do [[ ${layers[$i]} == "$1" ]] && { echo "$i"; return; }; done
  echo -1
}
status=0
for file in */*; do
  own=$(rank "${file%%/*}")
  if [[ $own -lt 0 ]]; then
    echo "$file: in a folder that is no layer"
    status=1
    continue
  fi
  while IFS= read -r included; do
    folder=${included%%/*}
    [[ $folder == "$included" ]] && continue  # a system header or one beside it
    if [[ $(rank "$folder") -gt $own ]]; then
      echo "$file includes $included, from a layer above its own"
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done
exit $status
