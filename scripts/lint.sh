#!/usr/bin/env bash
# The static checks over src/: clang-tidy (bugprone-* but
# bugprone-easily-swappable-parameters, and performance-*, as .clang-tidy
# lists them) and cppcheck (its warning, performance, portability and style
# findings). Any finding fails the script. A finding is mended, or suppressed
# where it stands with the reason on the same line:
#   // NOLINT(<clang-tidy check>): <reason>
#   // cppcheck-suppress <id> ; <reason>
# cppcheck's useStlAlgorithm is off: a plain loop is not a defect.
# Needs clang-tidy, cppcheck and clang (scripts/install-deps.sh --lint --clang).
#   bash scripts/lint.sh [build-dir]      (default: build-lint; configured, not built)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="${1:-build-lint}"
jobs="${QUORVEL_JOBS:-$(nproc)}"

# The compile commands of a clang configuration: clang-tidy reads clang's
# flags, and the generated header exists after configuring alone.
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUORVEL_TESTS=OFF >/dev/null

mapfile -t sources < <(find src -name '*.cpp' | sort)
status=0

echo "== clang-tidy over ${#sources[@]} files of src/"
# Each file on its own, $jobs at a time. clang-tidy's count of the warnings
# it hid (those of system headers, those of checks that are off) is dropped.
tidy_output="$(mktemp)"
trap 'rm -f "$tidy_output"' EXIT
if ! printf '%s\n' "${sources[@]}" |
    xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet >"$tidy_output" 2>&1; then
  status=1
fi
grep -vE '^[0-9]+ warnings?( and [0-9]+ errors?)? generated\.$' "$tidy_output" || true

echo "== cppcheck over src/"
if ! cppcheck --project="$build/compile_commands.json" --file-filter='src/*' \
    --enable=warning,performance,portability,style --suppress=useStlAlgorithm \
    --inline-suppr --error-exitcode=1 -j "$jobs" --quiet \
    --template='{file}:{line}:{column}: {severity}: {message} [{id}]'; then
  status=1
fi

if [ "$status" -ne 0 ]; then
  echo "lint: findings above; mend them, or suppress each where it stands with its reason"
else
  echo "lint: no findings"
fi
exit "$status"
