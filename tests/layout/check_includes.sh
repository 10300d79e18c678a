#!/usr/bin/env bash
# Each layer of src/ may include only from itself and from the layers below
# it:
#   app > lists, screen, writeback (side by side) > areas > ra > platform
# Inside platform/, console/ (the terminal) and files/ (the file services)
# stand side by side above platform's own files; only app, lists and screen
# may reach the console, so that the save, the area list and RA's formats
# never draw on the screen. A layer's subfolders (app/save/,
# platform/console/terminal/, writeback/steps/ ...) belong to that layer.
set -euo pipefail
src="${1:?usage: check_includes.sh SRC_DIR}"
declare -A allowed=(
  [app]="app lists screen writeback areas ra platform/console platform/files platform"
  [lists]="lists areas ra platform/console platform"
  [screen]="screen areas ra platform/console platform/files platform"
  [writeback]="writeback areas ra platform/files platform"
  [areas]="areas ra platform/files platform"
  [ra]="ra platform/files platform"
  [platform/console]="platform/console platform"
  [platform/files]="platform/files platform"
  [platform]="platform"
)

# The layer of a path below src/ ("platform/files/dos_files.h" -> platform/files).
layer_of() {
  local path="$1" top rest sub
  top="${path%%/*}"
  rest="${path#*/}"
  if [ "$top" = platform ] && [ "$rest" != "${rest#*/}" ]; then
    sub="${rest%%/*}"
    echo "platform/$sub"
  else
    echo "$top"
  fi
}

status=0
while IFS= read -r file; do
  relative="${file#"$src"/}"
  layer="$(layer_of "$relative")"
  if [ -z "${allowed[$layer]+set}" ]; then
    echo "src/$relative: src/$layer/ has no place in the layer order"
    status=1
    continue
  fi
  while IFS= read -r included; do
    target="$(layer_of "$included")"
    if [[ " ${allowed[$layer]} " != *" $target "* ]]; then
      echo "src/$relative includes $included, from $target/, above or beside $layer/"
      status=1
    fi
  done < <(sed -nE 's/^#include "([^"]+\/[^"]+)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
exit "$status"
