#!/usr/bin/env bash
# vortel-table on a million generated bookings, embedded and over TCP, in
# one run.
#
#   bash bench/table_tcp_vs_embedded.sh [BOOKINGS]      (default 1000000)
#
# Uses the optimised build and the SIMDB file of bench/common.sh. Times
# vortel-table -t SBOOK -D , once with the simulated system inside the
# process (SIMDB=file) and once against `vortel-sim serve file` on a free
# loopback port 3300 + NN, alternating the two for three rounds, and prints
# the median times, their ratio (TCP / embedded), the peak memory of
# vortel-table on each side and of the server, and whether both outputs are
# equal.
set -euo pipefail
bookings=${1:-1000000}
source "$(dirname "$0")/common.sh"

logon="CLIENT=800 USER=DEMO PASSWD=welcome"
server_pid=
stop_server() { [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true; }
trap stop_server EXIT

# The server, measured by time(1) on its own, on the first free number.
for nn in $(seq -w 10 99); do
  /usr/bin/time -f "%M" -o "$work/server-time.txt" \
    "$build/tools/vortel-sim" serve "$database" --sysnr "$nn" >"$work/server.out" 2>"$work/server.log" &
  server_pid=$!
  for _ in $(seq 50); do
    [ -s "$work/server.out" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/server.out" ] && break
  wait "$server_pid" 2>/dev/null || true
  server_pid=
done
[ -n "$server_pid" ] || { echo "bench: no free port for the server" >&2; exit 1; }
server_pid=$(pgrep -P "$server_pid" vortel-sim || echo "$server_pid")

embedded=() tcp=()
for round in 1 2 3; do
  read -r s kb < <(timed "$work/embedded.csv" "$build/tools/vortel-table" -c "$logon SIMDB=$database" -t SBOOK -D ,)
  embedded+=("$s"); embedded_kb=$kb
  read -r s kb < <(timed "$work/tcp.csv" "$build/tools/vortel-table" -c "$logon ASHOST=127.0.0.1 SYSNR=$nn" -t SBOOK -D ,)
  tcp+=("$s"); tcp_kb=$kb
  echo "round $round: embedded ${embedded[-1]} s, TCP ${tcp[-1]} s"
done
kill "$server_pid"
wait 2>/dev/null || true
server_pid=
server_kb=$(cat "$work/server-time.txt" 2>/dev/null | tail -1)

median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
e=$(median "${embedded[@]}") t=$(median "${tcp[@]}")
if cmp -s "$work/embedded.csv" "$work/tcp.csv"; then same=yes; else same=NO; fi
echo "SBOOK rows of client 800:            $rows"
echo "vortel-table embedded (median of 3): $e s, peak memory $((embedded_kb / 1024)) MB"
echo "vortel-table over TCP (median of 3): $t s, peak memory $((tcp_kb / 1024)) MB"
echo "vortel-sim serve:                    peak memory $((${server_kb:-0} / 1024)) MB"
awk -v a="$t" -v b="$e" 'BEGIN { if (b > 0) printf "time ratio TCP / embedded:           %.2f\n", a / b }'
echo "outputs equal: $same"
[ "$same" = yes ]
