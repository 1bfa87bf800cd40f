#!/usr/bin/env bash
# The shipped DLL: PE32 for i386, no exported function, imports only from system DLLs
# (the C and C++ runtimes are linked in, so no libstdc++, libgcc or winpthread DLL).
# With "program" as the second argument it checks a shipped tool the same way (a program, which
# may also import SHELL32 for its command line and DWrite to draw glyphs): one file to copy. With
# "proxy" it checks the proxy DLL: system imports only, and the exports of the DLLs it stands in for.
# Every kind is shipped without debug sections.
set -uo pipefail
dll="$1" kind="${2:-dll}"
dump="$(i686-w64-mingw32-objdump -p "$dll")" || { echo "FAIL: cannot read $dll"; exit 1; }
fail() { echo "FAIL: $*"; exit 1; }
grep -q "file format pei-i386" <<< "$dump" || fail "not a PE32 i386 image"
grep -q "Magic.*010b.*(PE32)" <<< "$dump" || fail "not PE32"
# Shipped without debug sections (the symbols are kept in a file of their own beside the build).
if grep -qE '^\s+[0-9]+\s+\.debug_' <<< "$(i686-w64-mingw32-objdump -h "$dll")"; then fail "debug sections shipped"; fi
if [ "$kind" = program ]; then
  grep -qE "^\s+DLL$" <<< "$dump" && fail "a DLL, not a program"
  allowed='^(KERNEL32|USER32|SHELL32|msvcrt|ADVAPI32|ntdll|DWrite)\.dll$'
  imports="$(sed -n 's/^\s*DLL Name: //p' <<< "$dump")"
  while read -r name; do
    grep -qiE "$allowed" <<< "$name" || fail "imports non-system DLL $name"
  done <<< "$imports"
  echo "ok: $(basename "$dll") imports: $(echo $imports)"
  exit 0
fi
if [ "$kind" = proxy ]; then
  grep -qE "^\s+DLL$" <<< "$dump" || fail "not a DLL"
  imports="$(sed -n 's/^\s*DLL Name: //p' <<< "$dump")"
  while read -r name; do
    grep -qiE '^(KERNEL32|msvcrt)\.dll$' <<< "$name" || fail "imports $name"
  done <<< "$imports"
  for name in GetFileVersionInfoW VerQueryValueW timeGetTime PlaySoundW DirectInput8Create; do
    grep -qE "\] $name\$" <<< "$dump" || fail "does not export $name"
  done
  echo "ok: $(basename "$dll") imports: $(echo $imports), $(stat -c %s "$dll") bytes"
  exit 0
fi
grep -qE "^\s+DLL$" <<< "$dump" || fail "not a DLL"
exports="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<< "$dump" | grep -cE '^\s*\[\s*[0-9]+\]' || true)"
[ "$exports" = 0 ] || fail "$exports exported names"
allowed='^(KERNEL32|USER32|GDI32|OPENGL32|msvcrt|PSAPI|ADVAPI32|ntdll)\.dll$'
imports="$(sed -n 's/^\s*DLL Name: //p' <<< "$dump")"
[ -n "$imports" ] || fail "no import table"
while read -r name; do
  grep -qiE "$allowed" <<< "$name" || fail "imports non-system DLL $name"
done <<< "$imports"
echo "ok: $(basename "$dll") exports nothing, imports: $(echo $imports), $(stat -c %s "$dll") bytes"
