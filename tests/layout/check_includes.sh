#!/usr/bin/env bash
# Each layer of src/ may include only from itself and from the layers below
# it:
#   app > lists, screen, writeback (side by side) > areas > ra > platform
# Inside platform/, console/ (the terminal) and files/ (the file services)
# stand side by side above platform's own files; only app and screen may
# reach the console, so that the lists, the save, the area list and RA's
# formats never draw on the screen or ring its bell, and neither the lists
# nor the screen reach the files: they work on the area model that start-up
# filled. A layer's subfolders (app/save/, platform/console/terminal/,
# writeback/steps/ ...) belong to that layer; two subfolders side by side
# (writeback/checks/ and writeback/steps/) may include one from the other,
# but not each other both ways.
set -euo pipefail
src="${1:?usage: check_includes.sh SRC_DIR}"
declare -A allowed=(
  [app]="app lists screen writeback areas ra platform/console platform/files platform"
  [lists]="lists areas ra platform"
  [screen]="screen areas ra platform/console platform"
  [writeback]="writeback areas ra platform/files platform"
  [areas]="areas ra platform/files platform"
  [ra]="ra platform/files platform"
  [platform/console]="platform/console platform"
  [platform/files]="platform/files platform"
  [platform]="platform"
)

# Both helpers answer in a variable, not on standard output: the check runs
# them for every include, and a subshell each would make it slow.

# layer_of PATH sets `layer` to the layer of a path below src/
# ("platform/files/dos_files.h" -> platform/files).
layer_of() {
  local path="$1" top rest
  top="${path%%/*}"
  rest="${path#*/}"
  if [ "$top" = platform ] && [ "$rest" != "${rest#*/}" ]; then
    layer="platform/${rest%%/*}"
  else
    layer="$top"
  fi
}

# sibling_folders FOLDER PATH sets `pair` to the two folders side by side
# that an include from FOLDER of PATH crosses between, as "a b", or to
# nothing where one holds the other or they lie in two layers' top folders
# (the order above rules those).
sibling_folders() {
  local from="$1/" to="$2" common=""
  pair=""
  while [ "${from%%/*}" = "${to%%/*}" ] && [ "$from" != "${from#*/}" ] && [ "$to" != "${to#*/}" ]; do
    common="$common${from%%/*}/"
    from="${from#*/}"
    to="${to#*/}"
  done
  if [ -n "$common" ] && [ -n "$from" ] && [ "$to" != "${to#*/}" ]; then
    pair="$common${from%%/*} $common${to%%/*}"
  fi
}

status=0
declare -A crossing=()  # "a b" -> the includes from folder a into folder b
while IFS= read -r file; do
  relative="${file#"$src"/}"
  layer_of "$relative"
  own="$layer"
  if [ -z "${allowed[$own]+set}" ]; then
    echo "src/$relative: src/$own/ has no place in the layer order"
    status=1
    continue
  fi
  while IFS= read -r included; do
    layer_of "$included"
    if [[ " ${allowed[$own]} " != *" $layer "* ]]; then
      echo "src/$relative includes $included, from $layer/, above or beside $own/"
      status=1
    fi
    sibling_folders "${relative%/*}" "$included"
    if [ -n "$pair" ]; then
      crossing[$pair]+="src/$relative includes $included"$'\n'
    fi
  done < <(sed -nE 's/^#include "([^"]+\/[^"]+)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
for pair in "${!crossing[@]}"; do
  read -r from to <<<"$pair"
  if [ -n "${crossing[$to $from]+set}" ] && [[ "$from" < "$to" ]]; then
    echo "src/$from/ and src/$to/ include each other:"
    printf '%s' "${crossing[$pair]}" "${crossing[$to $from]}"
    status=1
  fi
done
exit "$status"
