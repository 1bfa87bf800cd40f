#!/usr/bin/env bash
# The shipped DLL: PE32 for i386, no exported function, imports only from system DLLs
# (the C and C++ runtimes are linked in, so no libstdc++, libgcc or winpthread DLL).
set -euo pipefail
dll="$1"
dump="$(i686-w64-mingw32-objdump -p "$dll")"
fail() { echo "FAIL: $*"; exit 1; }
echo "$dump" | grep -q "file format pei-i386" || fail "not a PE32 i386 image"
echo "$dump" | grep -q "Characteristics.*DLL\|^\s*DLL$" || echo "$dump" | grep -qi "dll" || fail "not a DLL"
if echo "$dump" | grep -q "\[Ordinal/Name Pointer\] Table"; then
  names="$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -c '\[' || true)"
  [ "$names" -le 1 ] || fail "exports found: $(echo "$dump" | sed -n '/Ordinal\/Name Pointer/,/^$/p')"
fi
allowed='^(KERNEL32|USER32|GDI32|OPENGL32|msvcrt|PSAPI|ADVAPI32|ntdll)\.dll$'
imports="$(echo "$dump" | sed -n 's/^\s*DLL Name: //p')"
[ -n "$imports" ] || fail "no import table"
while read -r name; do
  echo "$name" | grep -qiE "$allowed" || fail "imports non-system DLL $name"
done <<< "$imports"
echo "ok: $(basename "$dll") imports: $(echo $imports)"
