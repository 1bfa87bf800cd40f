#!/usr/bin/env bash
# Configures and builds both trees: build/win32 (the DLL, Windows tests, fixture game, tools)
# and build/host (the portable core qxcore, host tests, tools).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/setup.sh"
JOBS="${JOBS:-$(nproc)}"

cmake -S "$ROOT" -B "$ROOT/build/win32" \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$ROOT/scripts/wine-run" >/dev/null
cmake --build "$ROOT/build/win32" -j "$JOBS"

cmake -S "$ROOT" -B "$ROOT/build/host" >/dev/null
cmake --build "$ROOT/build/host" -j "$JOBS"
echo "build: $ROOT/build/win32/qxloc.dll"
