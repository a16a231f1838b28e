#!/usr/bin/env bash
# The work processes of `vortel-sim serve`: CLIENTS vortel-table reads of
# the whole of SBOOK at once over TCP, against a server with one work
# process and against one with N, in alternating rounds; the time until the
# last read ended, and the ratio of the medians (N against 1).
#
#   bash bench/work_processes.sh
#
# Settings (environment):
#   VORTEL_BENCH_ROWS      bookings of the SIMDB file              (1000000)
#   VORTEL_BENCH_CLIENTS   reads at once                           (8)
#   VORTEL_BENCH_WORK      work processes of the second server     (the
#                          server's default: the cores, at least 2)
#   VORTEL_BENCH_ROUNDS    alternating rounds                      (3)
#   VORTEL_BENCH_QUICK=1   20000 bookings: checks the script in seconds
#   VORTEL_BENCH_DIR       as for bench/read_path.sh
#
# The reads' outputs go to /dev/null; a read that does not end with 0 is
# counted and marks the figures FAIL. The clients run on the same machine
# as the server and take their share of its cores. The script measures; it
# ends with 0 whatever the figures, and with 1 only when it cannot set up.
set -euo pipefail

if [ -n "${VORTEL_BENCH_QUICK:-}" ]; then
  bookings=${VORTEL_BENCH_ROWS:-20000}
else
  bookings=${VORTEL_BENCH_ROWS:-1000000}
fi
clients=${VORTEL_BENCH_CLIENTS:-8}
rounds=${VORTEL_BENCH_ROUNDS:-3}
many=${VORTEL_BENCH_WORK:-$(nproc)}
[ "$many" -ge 2 ] 2>/dev/null || many=2
bad=$(printf '%s\n' "$bookings" "$clients" "$rounds" "$many" | grep -vxE '[1-9][0-9]*' | head -n 1) || true
[ -z "$bad" ] || { echo "bench: '$bad' is not a positive whole number" >&2; exit 1; }

source "$(dirname "$0")/common.sh"
echo "machine: $(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
simdb_make "$bookings"
vortel_table="$build/bin/vortel-table"
logon="CLIENT=800 USER=DEMO PASSWD=welcome"
database=$(simdb_path "$bookings")
rows=$(sbook_rows "$database")

# Runs the reads at once against the running server; prints the seconds
# until the last one ended and how many did not end with 0.
read_at_once() {
  local start=$EPOCHREALTIME failed=0 pids=()
  for i in $(seq "$clients"); do
    "$vortel_table" -c "$logon ASHOST=127.0.0.1 SYSNR=$sysnr" -t SBOOK -D , >/dev/null \
      2>"$work/client-$i.err" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || failed=$((failed + 1))
  done
  awk -v a="$start" -v b="$EPOCHREALTIME" -v f="$failed" 'BEGIN { printf "%.2f %d\n", b - a, f }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo
echo "$clients reads of SBOOK at once ($rows rows each, vortel-table -D , over TCP), $rounds alternating rounds"
echo "   (seconds until the last read ended, with 1 and with $many work processes)"
declare -A elapsed
failures=0
for round in $(seq "$rounds"); do
  line="  round $round"
  for count in 1 "$many"; do
    start_server "$database" --work-processes "$count"
    read -r s failed < <(read_at_once)
    stop_server
    failures=$((failures + failed))
    [ "$failed" = 0 ] || line+=" ($failed failed: $(tail -n 1 "$work"/client-*.err | tr '\n' ' ' | cut -c1-200))"
    elapsed[$count]+=" $s"
    line+=", $count: $s"
  done
  echo "$line"
done
one=$(median ${elapsed[1]})
more=$(median ${elapsed[$many]})
ratio=$(awk -v a="$more" -v b="$one" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 999) }')
echo "  medians: 1 work process $one s, $many work processes $more s"
echo "  ratio $many / 1: $ratio  $([ "$failures" = 0 ] && echo PASS || echo "FAIL: $failures read(s) did not end with 0")"
exit 0
