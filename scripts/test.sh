#!/usr/bin/env bash
# Builds Quorvel with the sanitizers and warnings as errors and runs every
# test; builds everything (tests included) once more in Release and once with
# clang, both with warnings as errors; then builds and checks the Debian
# package. Needs no terminal and no stdin (CI runs it as root).
#   --bench   also build the benchmarks (Release, in build-bench); they are
#             not run here.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bench=0
for argument in "$@"; do
  case "$argument" in
    --bench) bench=1 ;;
    *) echo "usage: bash scripts/test.sh [--bench]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh --clang </dev/null
cmake -S . -B build-test -G Ninja -DQUORVEL_SANITIZE=ON -DQUORVEL_WERROR=ON
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)" </dev/null
# The optimiser warns of things the test build never sees: everything is
# built in Release with warnings as errors too, in build-release. The tests
# have run above; they are not run again.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WERROR=ON
cmake --build build-release -j"$(nproc)"
# clang builds it too (the tests, again, are not run), in build-clang.
cmake -S . -B build-clang -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUORVEL_WERROR=ON
cmake --build build-clang -j"$(nproc)"
# The Debian package, from its own unsanitized Release build in build-package.
bash scripts/package-test.sh build-package </dev/null

if [ "$bench" -eq 1 ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BENCH=ON
  cmake --build build-bench -j"$(nproc)"
  echo "Benchmarks built in build-bench/; run them there, e.g. build-bench/<name>."
fi
