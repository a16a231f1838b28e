#!/usr/bin/env bash
# The server's memory and its answers under each kind of misbehaving client,
# one kind at a time on loopback: a fresh in-memory server per case (under
# an address-space limit where the case says), vortel-hostile playing COUNT
# connections of a kind for SECONDS, and per case the server's VmRSS and
# VmHWM before and after, the slowest of three RFCPING calls of a normal
# client made meanwhile, whether the server still runs, and how long it takes
# to stop after SIGTERM (killed after 30 s), sent 2 seconds before the
# hostile connections end. Manual, not part of the tests; it stops by itself.
#
#   bash bench/server_attacks.sh [VORTEL_SIM]    (build/default/bin/vortel-sim)
#
# Settings (environment):
#   VORTEL_ATTACK_BUILD  the build with vortel and vortel-hostile (build/default)
#   VORTEL_ATTACK_SYSNR  the servers' system number              (96)
#   VORTEL_ATTACK_CASES  "KIND COUNT SECONDS LIMIT_KB" per line; LIMIT_KB 0
#                        for no limit (the cases below)
set -u
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VORTEL_ATTACK_BUILD:-$source_dir/build/default}
sim=${1:-$build/bin/vortel-sim}
sysnr=${VORTEL_ATTACK_SYSNR:-96}
port=$((3300 + 10#$sysnr))
work=$(mktemp -d /tmp/vortel-attacks.XXXXXX)
trap 'rm -rf "$work"' EXIT
cases=${VORTEL_ATTACK_CASES:-"large 4 20 0
large 8 20 1500000
logged 8 20 1500000
idle 120 10 600000
idle 256 30 0
drip 250 10 0
guess 200 10 0
forge 20 5 0
rows 1 10 0
names 3 10 0
noread 4 10 0
noread 4 100 0"}

status() { awk '/^VmRSS|^VmHWM/ {v[$1] = $2} END {printf "VmRSS %d kB VmHWM %d kB", v["VmRSS:"], v["VmHWM:"]}' "/proc/$1/status" 2>/dev/null || echo "gone"; }

# The slowest of three RFCPING calls, in seconds, or "failed: ...".
ping_slowest() {
  local slowest=0 t0 t1 out
  for _ in 1 2 3; do
    t0=$(date +%s.%N)
    if ! out=$("$build/bin/vortel" -c "CLIENT=800 USER=DEMO PASSWD=welcome ASHOST=127.0.0.1 SYSNR=$sysnr TIMEOUT=30" -F RFCPING 2>&1); then
      echo "failed: $(echo "$out" | head -1)"
      return
    fi
    t1=$(date +%s.%N)
    slowest=$(echo "if ($t1 - $t0 > $slowest) $t1 - $t0 else $slowest" | bc)
  done
  printf "%.2f s\n" "$slowest"
}

echo "$cases" | while read -r kind count seconds limit; do
  [ -n "$kind" ] || continue
  (
    [ "$limit" != 0 ] && ulimit -v "$limit"
    exec "$sim" serve --sysnr "$sysnr" >"$work/announce" 2>"$work/log"
  ) &
  server=$!
  for _ in $(seq 50); do grep -q serving "$work/announce" 2>/dev/null && break; sleep 0.2; done
  before=$(status "$server")
  "$build/tests/vortel-hostile" "$kind" "$port" "$count" "$seconds" >/dev/null &
  hostile=$!
  began=$(date +%s)
  sleep $((seconds / 2))
  ping=$(ping_slowest)
  # The figures and the stop come while the hostile connections are open.
  while [ $(($(date +%s) - began)) -lt $((seconds - 2)) ]; do sleep 0.5; done
  after=$(status "$server")
  alive=$(kill -0 "$server" 2>/dev/null && echo running || echo ENDED)
  t0=$(date +%s.%N)
  kill -TERM "$server" 2>/dev/null
  for _ in $(seq 300); do kill -0 "$server" 2>/dev/null || break; sleep 0.1; done
  stop=$(echo "$(date +%s.%N) - $t0" | bc)
  kill -0 "$server" 2>/dev/null && { kill -KILL "$server"; stop="$stop (still running: killed)"; }
  wait "$server" 2>/dev/null
  wait "$hostile"
  echo "== $kind x$count ${seconds}s limit ${limit} kB: before $before; after $after; server $alive; RFCPING meanwhile $ping; stop ${stop:0:5} s"
  grep -c . "$work/log" | sed 's/^/   log lines: /'
  grep -v " logon ok \| logoff \| call RFCPING ok " "$work/log" | sed 's/^[^ ]* [^ ]* //' | sort | uniq -c | sort -rn | head -4 | cut -c1-160
  rm -f "$work/announce" "$work/log"
done
