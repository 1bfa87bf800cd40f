#!/usr/bin/env bash
# Benchmarks. Host (Google Benchmark, build/bench without sanitizers): all, or those named.
#   scripts/bench.sh [name_bench ...]
# Wine-side timing programs (hook overhead, start-up, trampoline, signature scan, Direct3D 9 and 11, texture dump,
# whole attach):
#   scripts/bench.sh --wine [BASELINE_DLL]
# With BASELINE_DLL (another build of qxloc.dll, as a Windows path such as Z:\tmp\old\qxloc.dll),
# the attach timing also times it, side by side.
# Peak memory of the installed qxdict's commands on a 25 MB dictionary:
#   scripts/bench.sh --qxdict
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/setup.sh"

if [ "${1:-}" = "--qxdict" ]; then
  cmake -S "$ROOT" -B "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DQX_SANITIZE=OFF >/dev/null
  cmake --build "$ROOT/build/release" -j "$(nproc)" --target qxdict make_dictionary >/dev/null
  exec "$ROOT/bench/qxdict_memory.sh"
fi

if [ "${1:-}" = "--wine" ]; then
  "$ROOT/scripts/build.sh" >/dev/null
  run_all() {
    for program in bench/win/hook_overhead_timing.exe bench/win/startup/ac3lhd_32.exe \
                   tests/win/detour_timing/detour_trampoline_timing.exe bench/win/scan/ac3lhd_32.exe \
                   bench/win/d3d9/d3d9_timing.exe bench/win/d3d11/d3d11_atlas_timing.exe \
                   bench/win/capture/ac3lhd_32.exe bench/win/opengl_upload_timing.exe \
                   bench/win/dump/dump_timing.exe bench/win/dictionary/dictionary_memory_timing.exe; do
      echo "== $program"
      "$ROOT/scripts/wine-run" "$ROOT/build/win32/$program" || echo "(failed)"
    done
    echo "== bench/win/attach/attach_timing.exe"
    "$ROOT/scripts/wine-run" "$ROOT/build/win32/bench/win/attach/attach_timing.exe" ${BASELINE_DLL:+"$BASELINE_DLL"} ||
      echo "(failed)"
  }
  export -f run_all
  export ROOT BASELINE_DLL="${2:-}"
  "$ROOT/scripts/with-wine.sh" bash -c run_all
  exit 0
fi

cmake -S "$ROOT" -B "$ROOT/build/bench" -DCMAKE_BUILD_TYPE=Release -DQX_SANITIZE=OFF -DQX_BENCH=ON >/dev/null
cmake --build "$ROOT/build/bench" -j "$(nproc)"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for b in "$ROOT"/build/bench/bench/*_bench; do names+=("$(basename "$b")"); done
fi
for name in "${names[@]}"; do
  echo "== $name"
  "$ROOT/build/bench/bench/$name"
done
