#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz) and runs them.
#   bash scripts/fuzz.sh --list            the targets
#   bash scripts/fuzz.sh TARGET SECONDS    runs one target for that long, from
#                                          its seeds and what earlier runs
#                                          found (build-fuzz/corpus/TARGET)
#   bash scripts/fuzz.sh --all SECONDS     every target at once, each as
#                                          TARGET SECONDS runs it
#   bash scripts/fuzz.sh --ci [SECONDS]    every target at once: its corpus
#                                          replayed, then SECONDS (20) of
#                                          fuzzing from nothing but the
#                                          seeds; fails on any crash
#   bash scripts/fuzz.sh --seeds           makes the seed corpora in
#                                          tests/fuzz/corpus again
# A crash leaves its input in build-fuzz/crashes/TARGET/ and fails the run;
# with FUZZ_KEEP_GOING=1 a target goes on after a crash (libFuzzer's fork
# mode), to find more in a long run. JOBS sets the build's parallelism
# (default: every core), FUZZ_BUILD the build directory (default: build-fuzz,
# where every path above lies).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="${FUZZ_BUILD:-build-fuzz}"
targets=(files_ra_scan config_ra users_bbs journal terminal_keys dos_names)
jobs="${JOBS:-$(nproc)}"

usage() {
  echo "usage: bash scripts/fuzz.sh --list | TARGET SECONDS | --all SECONDS | --ci [SECONDS] | --seeds" >&2
  exit 2
}

configure_and_build() {
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_SANITIZE=ON -DQUORVEL_FUZZ=ON -DQUORVEL_TESTS=OFF -DQUORVEL_WERROR=ON >/dev/null
  local names=(make_fuzz_seeds)
  for target in "${targets[@]}"; do names+=("fuzz_$target"); done
  cmake --build "$build" -j"$jobs" --target "${names[@]}"
}

known_target() {
  local target
  for target in "${targets[@]}"; do [ "$target" = "$1" ] && return 0; done
  return 1
}

# run_target TARGET SECONDS WORK_CORPUS LOG: the corpus replayed, then the
# fuzzing; the exit status is libFuzzer's.
run_target() {
  local target="$1" seconds="$2" work="$3" log="$4"
  local crashes="$build/crashes/$target"
  local more=()
  if [ "${FUZZ_KEEP_GOING:-0}" = 1 ]; then
    more=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  mkdir -p "$work" "$crashes"
  "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "${more[@]}" "$work" "tests/fuzz/corpus/$target" >"$log" 2>&1
}

# One line of what a run did, from its log; fails when the run did, or when
# a run that went on after crashes (FUZZ_KEEP_GOING) counted any.
summary() {
  local target="$1" log="$2" status="$3"
  local runs cov problems
  # The final count, or in fork mode (whose own final count is 0) the last
  # progress line's.
  runs="$( { grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$';
             grep -a -o '^#[0-9]*' "$log" | tr -d '#'; } | sort -n | tail -1 || true)"
  cov="$(grep -a -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || true)"
  problems="$(grep -a -o 'oom/timeout/crash: [0-9]*/[0-9]*/[0-9]*' "$log" | tail -1 | grep -o '[0-9/]*$' || true)"
  if [ "$status" -eq 0 ] && { [ -z "$problems" ] || [ "$problems" = 0/0/0 ]; }; then
    echo "fuzz_$target: ${runs:-?} runs, coverage ${cov:-?}: no crash"
    return 0
  fi
  echo "fuzz_$target: FAILED (exit $status${problems:+, oom/timeout/crash $problems}) after ${runs:-?} runs; log: $log"
  grep -a -E 'does not hold|ERROR: |SUMMARY: |Test unit written to' "$log" | sort -u | sed 's/^/  /' | head -12
  return 1
}

[ "$#" -ge 1 ] || usage
case "$1" in
  --list)
    printf '%s\n' "${targets[@]}"
    ;;
  --seeds)
    [ "$#" -eq 1 ] || usage
    configure_and_build
    "$build/tests/fuzz/make_fuzz_seeds" tests/fuzz/corpus
    echo "Seeds written to tests/fuzz/corpus/."
    ;;
  --all | --ci)
    mode="$1"
    if [ "$mode" = --all ]; then
      [ "$#" -eq 2 ] && [[ "$2" =~ ^[0-9]+$ ]] || usage
      seconds="$2"
      corpora="$build/corpus"
      logs="$build/logs/all-$(date +%Y%m%d-%H%M%S)"
    else
      [ "$#" -le 2 ] || usage
      seconds="${2:-20}"
      [[ "$seconds" =~ ^[0-9]+$ ]] || usage
      corpora="$build/ci/corpus"
      logs="$build/ci"
      rm -rf "$build/ci"
    fi
    configure_and_build
    mkdir -p "$logs"
    pids=()
    for target in "${targets[@]}"; do
      run_target "$target" "$seconds" "$corpora/$target" "$logs/$target.log" &
      pids+=("$!")
    done
    failed=0
    for i in "${!targets[@]}"; do
      status=0
      wait "${pids[$i]}" || status=$?
      summary "${targets[$i]}" "$logs/${targets[$i]}.log" "$status" || failed=1
    done
    if [ "$failed" -ne 0 ]; then
      echo "Fuzzing found crashes: their inputs are in $build/crashes/." >&2
      exit 1
    fi
    ;;
  *)
    [ "$#" -eq 2 ] || usage
    known_target "$1" || { echo "unknown target: $1 (see --list)" >&2; exit 2; }
    [[ "$2" =~ ^[0-9]+$ ]] || usage
    configure_and_build
    mkdir -p "$build/logs"
    log="$build/logs/$1-$(date +%Y%m%d-%H%M%S).log"
    status=0
    run_target "$1" "$2" "$build/corpus/$1" "$log" || status=$?
    summary "$1" "$log" "$status" || exit 1
    ;;
esac
