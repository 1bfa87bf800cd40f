#!/usr/bin/env bash
# Peak memory and time of each qxdict command on a generated 100,000-entry dictionary (about
# 25 MB), for the installed (release) build: peak resident set against the input's size, so the
# ratio shows whether a command's memory stays in proportion to the file.
#   bench/qxdict_memory.sh [QXDICT] [MAKE_DICTIONARY]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QXDICT="${1:-$ROOT/build/release/tools/qxdict/qxdict}"
MAKE_DICTIONARY="${2:-$ROOT/build/release/tests/fixtures/generators/make_dictionary}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

"$MAKE_DICTIONARY" 100000 "$WORK/big.d12" --max 33 >/dev/null
"$QXDICT" convert "$WORK/big.d12" -o "$WORK/big.bin" --to bin >/dev/null
"$QXDICT" export "$WORK/big.d12" --po "$WORK/big.po" >/dev/null 2>&1
size=$(stat -c %s "$WORK/big.d12")
echo "input: 100000 entries, $size bytes; $QXDICT"
printf '%-40s %10s %12s %8s\n' command seconds "peak KiB" "peak/in"
run() {
  local name="$1" input="$2"
  shift 2
  rm -f "$WORK/out"*
  if ! /usr/bin/time -f '%e %M' -o "$WORK/time" "$QXDICT" "$@" >/dev/null 2>&1; then
    printf '%-40s %10s\n' "$name" "(failed)"
    return
  fi
  read -r seconds kib <"$WORK/time"
  local bytes
  bytes=$(stat -c %s "$input")
  printf '%-40s %10s %12s %8s\n' "$name" "$seconds" "$kib" "$(awk -v k="$kib" -v b="$bytes" 'BEGIN { printf "%.2f", k * 1024 / b }')"
}
run "check" "$WORK/big.d12" check "$WORK/big.d12"
run "sort" "$WORK/big.d12" sort "$WORK/big.d12" -o "$WORK/out.d12"
run "merge (the file with itself)" "$WORK/big.d12" merge "$WORK/big.d12" "$WORK/big.d12" -o "$WORK/out.d12"
run "convert --to bin" "$WORK/big.d12" convert "$WORK/big.d12" -o "$WORK/out.bin" --to bin
run "convert --to text (from binary)" "$WORK/big.bin" convert "$WORK/big.bin" -o "$WORK/out.d12" --to text
run "export --po" "$WORK/big.d12" export "$WORK/big.d12" --po "$WORK/out.po"
run "export --pot" "$WORK/big.d12" export "$WORK/big.d12" --pot "$WORK/out.pot"
run "import" "$WORK/big.po" import "$WORK/big.po" -o "$WORK/out.d12"
