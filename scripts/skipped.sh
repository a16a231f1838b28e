#!/usr/bin/env bash
# Lists the test cases that skipped in the last ctest run of each preset
# given (build/<preset>/Testing/Temporary/LastTest.log), each with the
# reason its GTEST_SKIP gave: the ctest name, and the GoogleTest case where
# one ctest test runs a whole program (the Windows build's unit tests).
#
#   bash scripts/skipped.sh PRESET...
set -euo pipefail
cd "$(dirname "$0")/.."

for preset in "$@"; do
  log="build/$preset/Testing/Temporary/LastTest.log"
  if [ ! -f "$log" ]; then
    echo "== skipped in preset $preset: no test run"
    continue
  fi
  list=$(awk '
    /^[0-9]+\/[0-9]+ Test: / { test = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", test); next }
    /: Skipped$/ { reason = ""; inReason = 1; next }
    inReason && /^\[  SKIPPED \] / {
      name = $0
      sub(/^\[  SKIPPED \] /, "", name)
      sub(/ \([0-9]+ ms\)$/, "", name)
      base = name
      sub(/\/[0-9]+$/, "", base) # a parameterised case: ctest names its value
      shown = index(test, base) == 1 ? test : test " / " name
      print "  " shown ": " reason
      inReason = 0
      next
    }
    inReason { reason = reason (reason == "" ? "" : " ") $0 }
  ' "$log" | sort -u)
  if [ -z "$list" ]; then
    echo "== skipped in preset $preset: none"
  else
    echo "== skipped in preset $preset: $(printf '%s\n' "$list" | wc -l)"
    printf '%s\n' "$list"
  fi
done
