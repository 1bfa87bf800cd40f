#!/usr/bin/env bash
# Writes the release archive dist/qxloc-VERSION.zip (VERSION from the file VERSION): the module, the
# proxy DLL, the launcher and the two translators' tools as the Windows build makes them (stripped,
# each with its version resource), and README.txt for players in English and Simplified Chinese.
#   scripts/package.sh [--no-build] [--build DIR] [--out DIR]
# It builds the shipped files in build/win32 first (run scripts/build.sh once on a fresh clone);
# --no-build takes them as they are. --build names another Windows build tree, --out another
# folder for the archive.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/win32" OUT="$ROOT/dist" build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) build=0; shift ;;
    --build) BUILD="$2"; shift 2 ;;
    --out) OUT="$2"; shift 2 ;;
    *) echo "usage: scripts/package.sh [--no-build] [--build DIR] [--out DIR]" >&2; exit 2 ;;
  esac
done
VERSION="$(head -n 1 "$ROOT/VERSION")"
NAME="qxloc-$VERSION"

if [ "$build" = 1 ]; then
  [ -f "$BUILD/CMakeCache.txt" ] || { echo "package: $BUILD is not configured: run scripts/build.sh first" >&2; exit 1; }
  cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target qxloc qxproxy qxlaunch qxdict qxfont >/dev/null
fi
FILES=(
  "$BUILD/qxloc.dll"
  "$BUILD/tools/qxproxy/qxproxy.dll"
  "$BUILD/tools/qxlaunch/qxlaunch.exe"
  "$BUILD/tools/qxdict/qxdict.exe"
  "$BUILD/tools/qxfont/qxfont.exe"
)
for file in "${FILES[@]}"; do
  [ -f "$file" ] || { echo "package: $file is missing: build it (scripts/build.sh)" >&2; exit 1; }
  # Shipped stripped, as the build leaves them.
  if i686-w64-mingw32-objdump -h "$file" | grep -qE '^\s+[0-9]+\s+\.debug_'; then
    echo "package: $file carries debug sections" >&2; exit 1
  fi
done

mkdir -p "$OUT"
archive="$OUT/$NAME.zip"
# README.txt as Windows Notepad reads it everywhere: UTF-8 with a byte order mark, CR LF line ends.
/usr/bin/python3 - "$archive" "$NAME" "$VERSION" "$ROOT/docs/README.txt.in" "${FILES[@]}" <<'EOF'
import os, sys, zipfile
archive, name, version, readme, *files = sys.argv[1:]
text = open(readme, encoding="utf-8").read().replace("@VERSION@", version)
partial = archive + ".partial"
with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr(f"{name}/README.txt", "\ufeff" + text.replace("\n", "\r\n"))
    for path in files:
        z.write(path, f"{name}/{os.path.basename(path)}")
os.replace(partial, archive)
EOF
echo "package: $archive"
