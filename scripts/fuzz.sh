#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang, libFuzzer, address and
# undefined-behaviour sanitizers) and runs each of them for the given number
# of seconds, all at once, at the lowest priority.
#
#   bash scripts/fuzz.sh SECONDS [TARGET...]     (targets: wire where options
#                                                  table_options conversion
#                                                  connection input_table json)
#
# Each target starts from its seed corpus in fuzz/corpus/<target>/; inputs
# that only add coverage stay in build/fuzz/work/<target>/, while a finding
# (crash, sanitizer report, leak, timeout, memory limit) is written into
# fuzz/corpus/<target>/, so it joins the corpus that every build replays.
# A unit counts as hanging after 120 seconds: at the lowest priority on a
# busy machine an ordinary call can wait long for the processor.
# Logs go to build/fuzz/logs/<target>.log; the summary gives each target's
# executions and executions per second. The exit code is 1 when any target
# found something.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(wire where options table_options conversion connection input_table json)

bash scripts/setup.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

mkdir -p build/fuzz/logs
pids=()
for target in "${targets[@]}"; do
  mkdir -p "build/fuzz/work/$target"
  nice -n 19 "build/fuzz/fuzz/fuzz_$target" "build/fuzz/work/$target" "fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=120 -rss_limit_mb=1536 -print_final_stats=1 \
    -artifact_prefix="fuzz/corpus/$target/" >"build/fuzz/logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then status=clean; else status=FINDING; failed=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build/fuzz/logs/$target.log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "build/fuzz/logs/$target.log")
  printf '%-14s %-8s executions %-10s exec/s %s\n' "$target" "$status" "${runs:-?}" "${rate:-?}"
done
exit $failed
