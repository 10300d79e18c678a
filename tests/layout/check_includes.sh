#!/usr/bin/env bash
# Each folder of src/ may include only from itself and from the folders below
# it: app > screen, writeback > lists > ra > platform.
set -euo pipefail
src="${1:?usage: check_includes.sh SRC_DIR}"
declare -A allowed=(
  [app]="app screen writeback lists ra platform"
  [screen]="screen lists ra platform"
  [writeback]="writeback lists ra platform"
  [lists]="lists ra platform"
  [ra]="ra platform"
  [platform]="platform"
)
status=0
for folder in "${!allowed[@]}"; do
  [ -d "$src/$folder" ] || continue
  while IFS= read -r line; do
    file="${line%%:*}"
    included="$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$line")"
    if [[ " ${allowed[$folder]} " != *" $included "* ]]; then
      echo "$file includes from $included/, above or beside $folder/"
      status=1
    fi
  done < <(grep -rHE '^#include "[^/"]+/' "$src/$folder" || true)
done
for folder in "$src"/*/; do
  name="$(basename "$folder")"
  if [ -z "${allowed[$name]+set}" ]; then
    echo "src/$name/ has no place in the layer order"
    status=1
  fi
done
exit "$status"
