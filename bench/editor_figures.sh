#!/usr/bin/env bash
# Builds the benchmarks in release mode and prints the editor's figures as one
# table: AddSelected / DeleteSelected of 9999 areas, the terminal bytes of one
# Down key, and the peak memory of a session over 10000 areas.
#
#   bash bench/editor_figures.sh [build-directory]   (default: build-editor-bench)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build-editor-bench}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BENCH=ON \
  -DQUORVEL_TESTS=OFF -DQUORVEL_SANITIZE=OFF >/dev/null
cmake --build "$build" --target editor_bench quorvel >/dev/null

json="$(mktemp)"
trap 'rm -f "$json"' EXIT
QUORVEL_BINARY="$build/quorvel" "$build/bench/editor_bench" \
  --benchmark_out="$json" --benchmark_out_format=json >/dev/null 2>&1

if ! command -v python3 >/dev/null; then
  cat "$json"
  exit 0
fi
python3 - "$json" <<'PY'
import json, sys
runs = {b["name"]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
def find(prefix):
    for name, run in runs.items():
        if name.startswith(prefix):
            if run.get("error_occurred"):
                sys.exit(f"{name}: {run.get('error_message')}")
            return run
    sys.exit(f"no result for {prefix}")
add = find("BM_AddSelected9999")
delete = find("BM_DeleteSelected9999")
quick = find("BM_DownKeyTerminalBytes/0/")
paused = find("BM_DownKeyTerminalBytes/300/")
memory = find("BM_SessionPeakMemory10000Areas")
rows = [
    ("AddSelected of 9999 areas", f"{add['real_time']:.1f} us", "< 5000 us"),
    ("DeleteSelected of 9999 areas", f"{delete['real_time']:.1f} us", "< 5000 us"),
    ("Down key typed at once: bytes sent / changed-cell bytes",
     f"{quick['sent_bytes']:.0f} / {quick['changed_cell_bytes']:.0f} = {quick['ratio']:.2f}x", "<= 1.5x"),
    ("Down key after a 300 ms pause: bytes sent / changed-cell bytes",
     f"{paused['sent_bytes']:.0f} / {paused['changed_cell_bytes']:.0f} = {paused['ratio']:.2f}x", "<= 1.5x"),
    ("Peak resident memory, session over 10000 areas",
     f"{memory['peak_rss_kb'] / 1024:.2f} MB", "< 10 MB"),
]
width = max(len(r[0]) for r in rows)
value = max(len(r[1]) for r in rows)
print(f"{'Figure':<{width}}  {'Measured':<{value}}  Goal")
print(f"{'-' * width}  {'-' * value}  {'-' * 9}")
for name, measured, goal in rows:
    print(f"{name:<{width}}  {measured:<{value}}  {goal}")
PY
