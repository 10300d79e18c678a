#!/usr/bin/env bash
# Everything CI checks, in stages. Needs no terminal and no stdin (CI runs it
# as root).
#   test-build, test-run      GCC with AddressSanitizer and UndefinedBehavior-
#                             Sanitizer, warnings as errors: every test runs
#   release-build             everything, tests included, in Release with
#                             warnings as errors (the optimiser warns of more)
#   package                   the Debian package, built and checked
#   lint                      clang-tidy and cppcheck over src/ (scripts/lint.sh)
#   clang-build, clang-run    clang, warnings as errors: every test runs
#   tsan-build, tsan-run      ThreadSanitizer: the platform and writeback tests
#   fuzz                      the fuzz targets (clang, AddressSanitizer and
#                             UndefinedBehaviorSanitizer): every corpus
#                             replayed, then each target fuzzed for 20 s, all
#                             at once; a crash leaves its input in
#                             build-fuzz/crashes/ (scripts/fuzz.sh --ci)
# The stages of one lane run one after another, the lanes side by side: the
# first lane, the longest, at full priority, the others niced into the time
# it leaves. Each stage writes its output to build-logs/<stage>.log and its
# time to the terminal as it ends; the log of a stage that failed is printed
# at the end, but the lines of the tests that started and passed. A new stage is a function stage_<name> below, added to
# one of the lanes.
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

jobs="$(nproc)"
# Each of the three niced lanes builds on a third of the processors, so that
# the compilers of all four lanes together stay within memory; tests run on
# all of them in every lane.
side_jobs=$(((jobs + 2) / 3))
logs="$root/build-logs"
rm -rf "$logs"
mkdir -p "$logs"

stage_test_build() {
  cmake -S . -B build-test -G Ninja -DQUORVEL_SANITIZE=ON -DQUORVEL_WERROR=ON &&
  cmake --build build-test -j"$jobs"
}
stage_test_run() {
  ctest --test-dir build-test --output-on-failure -j"$jobs"
}
stage_release_build() {
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WERROR=ON &&
  cmake --build build-release -j"$side_jobs"
}
stage_package() {
  bash scripts/package-test.sh build-package
}
stage_lint() {
  QUORVEL_JOBS="$side_jobs" bash scripts/lint.sh build-lint
}
stage_clang_build() {
  cmake -S . -B build-clang -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUORVEL_WERROR=ON &&
  cmake --build build-clang -j"$side_jobs"
}
stage_clang_run() {
  ctest --test-dir build-clang --output-on-failure -j"$jobs"
}
# ThreadSanitizer cannot share a build with AddressSanitizer: its own build,
# of the two test programs whose code runs threads (the copy pass).
stage_tsan_build() {
  cmake -S . -B build-tsan -G Ninja -DQUORVEL_TSAN=ON -DQUORVEL_WERROR=ON &&
  cmake --build build-tsan -j"$side_jobs" --target platform_tests writeback_tests
}
stage_tsan_run() {
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L '^(platform|writeback)$'
}
stage_fuzz() {
  JOBS="$side_jobs" bash scripts/fuzz.sh --ci
}

# seconds_since START: the whole seconds from START (a `date +%s.%N`) to now.
seconds_since() {
  awk -v start="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.0f", now - start }'
}

# run_stage NAME: runs stage_NAME with its output in build-logs/NAME.log.
run_stage() {
  local name="$1" start outcome=ok
  start="$(date +%s.%N)"
  "stage_${name//-/_}" >"$logs/$name.log" 2>&1 </dev/null || outcome=FAILED
  local took
  took="$(seconds_since "$start")"
  printf '%-16s %5s s  %s\n' "$name" "$took" "$outcome" | tee -a "$logs/times"
  [ "$outcome" = ok ]
}

# lane NAME...: the stages one after another; a failed stage ends the lane.
lane() {
  local name
  for name in "$@"; do
    run_stage "$name" || { echo "$name" >>"$logs/failed"; return 1; }
  done
}

bash scripts/install-deps.sh --clang --lint </dev/null

start="$(date +%s.%N)"
lanes=()
lane test-build test-run &
lanes+=($!)
for side in "release-build package fuzz" "lint clang-build clang-run" "tsan-build tsan-run"; do
  # shellcheck disable=SC2086  # the lane's stage names, split on purpose
  (renice -n 10 -p "$BASHPID" >/dev/null && lane $side) &
  lanes+=($!)
done
status=0
for pid in "${lanes[@]}"; do
  wait "$pid" || status=1
done
printf '%-16s %5s s\n' "all stages" "$(seconds_since "$start")" | tee -a "$logs/times"

if [ -s "$logs/failed" ]; then
  while IFS= read -r name; do
    echo
    echo "==== $name failed: build-logs/$name.log"
    grep -vE '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$logs/$name.log" || true
  done <"$logs/failed"
  exit 1
fi
[ "$status" -eq 0 ] || exit 1

if [ "$bench" -eq 1 ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BENCH=ON &&
  cmake --build build-bench -j"$(nproc)"
  echo "Benchmarks built in build-bench/; run them there, e.g. build-bench/<name>."
fi
