#!/usr/bin/env bash
# The layer check itself: it passes on the tree as it is, and fails, naming
# the file, on an include that points upward, sideways, from the save or the
# lists into the console, or from the lists or the screen into the files,
# and on two subfolders side by side that include each other both ways (the
# tree has one way of such a pair, or the test plants it).
set -euo pipefail
src="${1:?usage: check_includes_test.sh SRC_DIR}"
check="$(dirname "${BASH_SOURCE[0]}")/check_includes.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

bash "$check" "$src" >/dev/null || { echo "the tree itself fails the check"; exit 1; }

failures=0
# expect_refused FILE INCLUDE [FILE2 INCLUDE2]: FILE2 gets INCLUDE2 first,
# for a pair of subfolders of which the tree has neither way.
expect_refused() {
  local file="$1" include="$2"
  rm -rf "$scratch/src"
  cp -r "$src" "$scratch/src"
  if [ $# -ge 4 ]; then printf '#include "%s"\n' "$4" >>"$scratch/src/$3"; fi
  printf '#include "%s"\n' "$include" >>"$scratch/src/$file"
  local output
  if output="$(bash "$check" "$scratch/src")"; then
    echo "not refused: $file including $include"
    failures=$((failures + 1))
  elif [[ "$output" != *"src/$file includes $include"* ]]; then
    echo "refused without naming the include: $output"
    failures=$((failures + 1))
  fi
}
expect_refused ra/area_record.h app/driver.h                    # upward
expect_refused screen/main_screen.cpp lists/list_editing.h      # sideways
expect_refused writeback/save_runner.cpp platform/console/text_console.h
expect_refused lists/list_editing.cpp platform/console/text_console.h
expect_refused lists/list_editing.h platform/files/dos_files.h
expect_refused screen/main_screen.cpp platform/files/dos_files.h
expect_refused areas/area_list.cpp writeback/save_plan.h
expect_refused platform/files/dos_files.cpp platform/console/screen_buffer.h
expect_refused platform/program_exit.h platform/files/dos_files.h
expect_refused writeback/steps/rename_pass.cpp writeback/checks/check_context.h \
  writeback/checks/check_context.cpp writeback/steps/copy_pass.h
expect_refused app/save/save_locks.cpp app/startup/start_refusal.h
exit "$failures"
