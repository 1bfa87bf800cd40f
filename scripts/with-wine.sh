#!/usr/bin/env bash
# Runs a command with the Windows test environment up: a private Xvfb display (a free number the
# server picks itself), the repository's Wine prefix, and a persistent wineserver so each Wine
# process starts fast. Everything is stopped afterwards. Example, from build/win32:
#   ../../scripts/with-wine.sh ctest -R game_end_to_end --output-on-failure
set -uo pipefail
# Inside another run of this script (a test that runs the demo, say) everything is up already: a
# second wineserver -k at the end would stop the outer run's server under its remaining tests.
if [ -n "${QX_WITH_WINE:-}" ]; then exec "$@"; fi
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$ROOT/build/wineprefix}" WINEARCH=win32 WINEDEBUG=-all

exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
cleanup() {
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  kill "$XVFB_PID" >/dev/null 2>&1 || true
}
trap cleanup EXIT
if ! read -r -t 30 display <&"$displayfd"; then
  echo "with-wine: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display" QX_WITH_WINE=1
timeout 30 wineserver -p >/dev/null 2>&1 &
# Start Wine's background services now, with nothing attached: started by the first test instead,
# they would inherit its output pipe and keep ctest waiting for its end.
timeout 300 "$ROOT/scripts/wine-run" cmd /c exit </dev/null >/dev/null 2>&1 || true
"$@"
