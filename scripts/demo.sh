#!/usr/bin/env bash
# The module at work, in one command: sets up and builds what the demo needs (when needed), makes
# the demo's dictionary from demo/zh.po and its glyph sheet from a Debian CJK font, then runs the
# fixture game's demo screen under Wine (own Xvfb) once per graphics API, without the module and
# with it. Each API's two frames land side by side in out/demo-<api>.png; one line per API says
# what they showed, or why the API was skipped. Exits 1 when an API was skipped or a glyph was not
# where the layout puts it.
#
#   scripts/demo.sh [--no-build] [--out DIR] [--work DIR] [--game EXE] [--dll DLL] [--api API]...
#                   [--second-copy]
#
# --no-build     use what is built (the test that runs the demo does)
# --out DIR      where the pictures go (default out/)
# --work DIR     the game folders, data and frames (default build/demo/)
# --game EXE, --dll DLL   the fixture game and the module (default from build/win32)
# --api API      only this graphics API (d3d9, d3d11 or opengl); may be given more than once
# --second-copy  the game also loads a renamed copy of the module before it draws, as a player
#                with two loaders has it: the first copy stays in charge and the glyphs still show
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="$ROOT/out" WORK="$ROOT/build/demo" GAME="" DLL="" BUILD=1 SECOND_COPY=0 APIS=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) BUILD=0 ;;
    --out) OUT="$2"; shift ;;
    --work) WORK="$2"; shift ;;
    --game) GAME="$2"; shift ;;
    --dll) DLL="$2"; shift ;;
    --api) APIS+=("$2"); shift ;;
    --second-copy) SECOND_COPY=1 ;;
    *) sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
  shift
done
GAME="${GAME:-$ROOT/build/win32/tests/fixtures/game/ac3lhd_32.exe}" DLL="${DLL:-$ROOT/build/win32/qxloc.dll}"
FONT=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
[ ${#APIS[@]} -gt 0 ] || APIS=(d3d9 d3d11 opengl)
started=$SECONDS

if [ "$BUILD" = 1 ]; then
  mkdir -p "$ROOT/build"
  echo "demo: setting up and building what the demo needs (log: build/demo-build.log)"
  "$ROOT/scripts/build.sh" --demo > "$ROOT/build/demo-build.log" 2>&1 ||
    { tail -20 "$ROOT/build/demo-build.log"; echo "demo: the build failed (log: build/demo-build.log)"; exit 1; }
fi
tool() {
  for tree in release host; do
    [ -x "$ROOT/build/$tree/tools/$1/$1" ] && { echo "$ROOT/build/$tree/tools/$1/$1"; return; }
  done
  echo "demo: $1 is not built: run scripts/build.sh" >&2
  return 1
}
QXDICT="$(tool qxdict)" && QXFONT="$(tool qxfont)" || exit 1
for file in "$GAME" "$DLL" "$FONT"; do
  [ -f "$file" ] || { echo "demo: $file is missing: run scripts/build.sh (or scripts/setup.sh for the font)"; exit 1; }
done

# Two game folders: the game alone, and the game as a player has it with the module installed.
rm -rf "$WORK" && mkdir -p "$WORK/plain" "$WORK/module" "$OUT" || exit 1
cp "$GAME" "$WORK/plain/ac3lhd_32.exe" && cp "$GAME" "$WORK/module/ac3lhd_32.exe" && cp "$DLL" "$WORK/module/qxloc.dll" || exit 1
# The game loads the second copy itself, after the first one started and before it draws.
LOAD_SECOND=""
if [ "$SECOND_COPY" = 1 ]; then
  cp "$DLL" "$WORK/module/qxloc-copy.asi" || exit 1
  LOAD_SECOND="load qxloc-copy.asi; "
fi
# The translators' way: the PO file becomes the dictionary, its characters the glyph sheet. Cells of
# 20 pixels: the game measures a Chinese character 20 wide (as its 'W') and ASCII 10 (its '0').
"$QXDICT" import "$ROOT/demo/zh.po" -o "$WORK/module/QX_Dat.d12" > "$WORK/data.log" 2>&1 &&
  "$QXDICT" charset "$WORK/module/QX_Dat.d12" -o "$WORK/charset.txt" >> "$WORK/data.log" 2>&1 &&
  "$QXFONT" build "$FONT" --face 1 --cell 20 --charset "$WORK/charset.txt" -o "$WORK/module/QX_Dat.d02" \
    >> "$WORK/data.log" 2>&1 ||
  { cat "$WORK/data.log"; echo "demo: making the dictionary and the glyph sheet failed"; exit 1; }

# One game process per API and folder, all under one Xvfb and wineserver. The game's exit status is
# kept: the pictures are judged from what it wrote, but a process that ended badly is named.
run_frames() {
  for api in "${APIS[@]}"; do
    for mode in plain module; do
      load=""
      [ "$mode" = module ] && load="$LOAD_SECOND"
      (cd "$WORK/$mode" && "$ROOT/scripts/wine-run" ./ac3lhd_32.exe "${load}demo $api $api" </dev/null >"$api.out" 2>/dev/null
       echo "exit $?" >> "$api.out") 2>/dev/null
    done
  done
}
export -f run_frames
export ROOT WORK LOAD_SECOND APIS_LIST="${APIS[*]}"
"$ROOT/scripts/with-wine.sh" bash -c 'APIS=($APIS_LIST); run_frames'

failed=0 shown=0
for api in "${APIS[@]}"; do
  plain="$(tr -d '\r' < "$WORK/plain/$api.out")" module="$(tr -d '\r' < "$WORK/module/$api.out")"
  why=""
  grep -qx "module absent" <<< "$plain" || why="the game without the module said: $(head -1 <<< "$plain")"
  grep -qx "module loaded" <<< "$module" || why="${why:-the game did not load the module: $(head -1 <<< "$module")}"
  if [ -n "$LOAD_SECOND" ]; then
    grep -qx "load qxloc-copy.asi ok" <<< "$module" || why="${why:-the game did not load the second copy: $(grep '^load\|^error' <<< "$module" | head -1)}"
  fi
  for out in "$plain" "$module"; do
    grep -q "^demo $api strings" <<< "$out" || why="${why:-the game could not draw: $(grep "^demo\|^error" <<< "$out" | head -1 | grep . || echo no output)}"
  done
  if [ -n "$why" ]; then
    echo "$api: skipped: ${why:-no output}"
    failed=1
    continue
  fi
  # Named from the repository when the pictures land inside it: out/demo-d3d9.png.
  if (cd "$ROOT" && /usr/bin/python3 demo/pictures.py "$api" "$WORK/plain/$api" "$WORK/module/$api" \
        "$WORK/module/QX_Dat.d02" demo/zh.po "${OUT#"$ROOT"/}/demo-$api.png"); then
    shown=$((shown + 1))
    for mode in plain module; do
      status="$(grep '^exit ' "$WORK/$mode/$api.out" | cut -d' ' -f2)"
      [ "$status" = 0 ] || echo "  note: the game ($mode) ended with status $status after writing its frame"
    done
  else
    failed=1
  fi
done
echo "demo: ${shown} of ${#APIS[@]} graphics APIs shown in $((SECONDS - started)) s; the game folders are in $WORK"
exit "$failed"
