#!/usr/bin/env bash
# The whole proof in one command: setup, build, host tests (sanitizers on), Windows tests under
# Wine (own Xvfb, own persistent wineserver), bounded fuzz runs, then the summary lines.
# Exits non-zero on any failure.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FUZZ_SECONDS="${FUZZ_SECONDS:-30}"
LOGS="$ROOT/build/test-logs"
failed=0

"$ROOT/scripts/build.sh" || { echo "test: build failed"; exit 1; }
mkdir -p "$LOGS"

# --- host tests ---------------------------------------------------------------------------
echo "== host tests"
(cd "$ROOT/build/host" && ctest --output-on-failure -j "$(nproc)") 2>&1 | tee "$LOGS/host.log"
[ "${PIPESTATUS[0]}" = 0 ] || failed=1

# --- Windows tests under Wine -------------------------------------------------------------
echo "== Windows tests (Wine)"
(cd "$ROOT/build/win32" && "$ROOT/scripts/with-wine.sh" ctest --output-on-failure --timeout 600) 2>&1 | tee "$LOGS/win32.log"
[ "${PIPESTATUS[0]}" = 0 ] || failed=1

# --- bounded fuzz runs ----------------------------------------------------------------------
echo "== fuzz (${FUZZ_SECONDS}s per target)"
if CC=clang CXX=clang++ cmake -S "$ROOT" -B "$ROOT/build/fuzz" -DQX_FUZZ=ON >/dev/null &&
   cmake --build "$ROOT/build/fuzz" -j "$(nproc)" >/dev/null; then
  : > "$LOGS/fuzz.log"
  for target in "$ROOT"/build/fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name="$(basename "$target")"
    corpus="$ROOT/build/fuzz/corpus/$name"
    mkdir -p "$corpus"
    cp -n "$ROOT/fuzz/corpus/${name#fuzz_}/"* "$corpus/" 2>/dev/null || true
    if (cd "$ROOT/build/fuzz" && "$target" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
          -print_final_stats=1 "$corpus" > "$LOGS/$name.log" 2>&1); then
      echo "fuzz $name: ok ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$LOGS/$name.log" | grep -o '[0-9]*$') runs)" | tee -a "$LOGS/fuzz.log"
    else
      echo "fuzz $name: FAILED (see $LOGS/$name.log)" | tee -a "$LOGS/fuzz.log"
      tail -40 "$LOGS/$name.log"
      failed=1
    fi
  done
else
  echo "fuzz: build failed" | tee "$LOGS/fuzz.log"
  failed=1
fi

# --- summary ---------------------------------------------------------------------------------
echo "== summary"
for log in host win32; do
  echo "$log: $(grep -E 'tests passed|tests failed' "$LOGS/$log.log" | tail -1)"
done
cat "$LOGS/fuzz.log"
passed=0; fails=0
for log in host win32; do
  line="$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$LOGS/$log.log" | tail -1)"
  if [ -n "$line" ]; then
    total="$(echo "$line" | sed -E 's/.*out of ([0-9]+).*/\1/')"
    bad="$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')"
    passed=$((passed + total - bad)); fails=$((fails + bad))
  else
    failed=1
  fi
done
fuzz_ok="$(grep -c ': ok' "$LOGS/fuzz.log" || true)"; fuzz_bad="$(grep -c 'FAILED\|build failed' "$LOGS/fuzz.log" || true)"
passed=$((passed + fuzz_ok)); fails=$((fails + fuzz_bad))
echo "$passed passed, $fails failed"
[ "$fails" = 0 ] || failed=1
exit $failed
