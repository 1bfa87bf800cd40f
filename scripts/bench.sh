#!/usr/bin/env bash
# Builds the host benchmarks without sanitizers (build/bench) and runs them all, or those named.
# Usage: scripts/bench.sh [name_bench ...]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$ROOT/build/bench" -DCMAKE_BUILD_TYPE=Release -DQX_SANITIZE=OFF -DQX_BENCH=ON -DQX_TOOLS=OFF >/dev/null
cmake --build "$ROOT/build/bench" -j "$(nproc)"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for b in "$ROOT"/build/bench/bench/*_bench; do names+=("$(basename "$b")"); done
fi
for name in "${names[@]}"; do
  echo "== $name"
  "$ROOT/build/bench/bench/$name"
done
