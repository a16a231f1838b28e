#!/usr/bin/env bash
# Runs every allocation-failure test program of a build and sums up its
# sweeps per family (one family per program, tests/fault/<family>_test.cpp):
# sweeps, positions run failing once and failing from then on, runs an
# exception escaped from, runs that left blocks behind, runs whose blocks
# left behind the code keeps for good (made once on a path taken for the
# first time, see tests/support/fault_sweep.h), and failed tests.
# Usage: scripts/fault_report.sh [build directory, default build/default]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
printf '%-28s %7s %10s %14s %8s %6s %5s %7s\n' family sweeps "once" "from then on" escapes leaks kept failed
status=0
for program in "$build"/tests/fault_*_test; do
  family=$(basename "$program" _test)
  family=${family#fault_}
  output=$("$program" --gtest_brief=1 2>&1)
  failed=$?
  [ $failed -ne 0 ] && status=1
  echo "$output" | awk -v family="$family" -v failed="$failed" -F' \\| ' '
    /^fault sweep: / {
      sweeps++
      split($2, a, " "); once += a[2]
      split($3, b, " "); persistent += b[4]
      split($4, c, " "); escapes += c[2]
      split($5, d, " "); leaks += d[2]
      split($6, e, " "); kept += e[4]
    }
    END {
      printf "%-28s %7d %10d %14d %8d %6d %5d %7s\n", family, sweeps, once, persistent, escapes, leaks, kept,
             failed == 0 ? "no" : "YES"
    }'
done
exit $status
