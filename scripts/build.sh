#!/usr/bin/env bash
# Configures and builds the trees: build/win32 (the DLL, Windows tests, fixture game, tools),
# build/host (the portable core qxcore, host tests, tools; sanitizers on) and build/release (the
# Linux tools as they are installed: optimised, no sanitizers).
#   scripts/build.sh [--demo]    --demo: only what scripts/demo.sh runs (the DLL, the fixture
#                                game, the Linux tools), which a fresh machine builds much sooner
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/setup.sh"
JOBS="${JOBS:-$(nproc)}"

cmake -S "$ROOT" -B "$ROOT/build/win32" \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$ROOT/scripts/wine-run" >/dev/null
if [ "${1:-}" = --demo ]; then
  cmake --build "$ROOT/build/win32" -j "$JOBS" --target qxloc fixture_game
else
  cmake --build "$ROOT/build/win32" -j "$JOBS"
  cmake -S "$ROOT" -B "$ROOT/build/host" >/dev/null
  cmake --build "$ROOT/build/host" -j "$JOBS"
fi

# The tools as people install them: optimised, no sanitizers (build/host keeps those for the tests).
cmake -S "$ROOT" -B "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DQX_SANITIZE=OFF >/dev/null
cmake --build "$ROOT/build/release" -j "$JOBS" --target qxdict qxfont
echo "build: $ROOT/build/win32/qxloc.dll"
echo "build: $ROOT/build/release/tools/qxdict/qxdict $ROOT/build/release/tools/qxfont/qxfont"
echo "       (install: cmake --install $ROOT/build/release --prefix ~/.local)"
