#!/usr/bin/env bash
# The served system under clients that misbehave, on loopback only: 32
# vortel-load clients make mixed calls (echo, SBOOK blocks, bookings) the
# whole time, beside COUNT connections of one hostile kind at a time
# (vortel-hostile: idle, drip, guess, large, rows, names, forge, noread),
# each kind for an equal share of SECONDS. Every 5 seconds it records the
# server's VmRSS and VmHWM; at the end the normal clients' calls and errors.
# Manual, not part of the tests; it stops by itself.
#
#   bash bench/server_soak.sh [SECONDS] [COUNT]     (600 and 200)
#
# Settings (environment):
#   VORTEL_SOAK_BUILD   the build with the commands   (build/default)
#   VORTEL_SOAK_DIR     where the SIMDB file, the log and the figures go
#                       (/tmp/vortel-server-soak)
#   VORTEL_SOAK_SYSNR   the server's system number     (97)
#   VORTEL_SOAK_KINDS   the hostile kinds in order, KIND or KIND:COUNT
#                       (the eight kinds of the issue; noread with 20
#                       connections, as each holds a 29 MB request and reply)
set -u
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-600}
count=${2:-200}
build=${VORTEL_SOAK_BUILD:-$source_dir/build/default}
work=${VORTEL_SOAK_DIR:-/tmp/vortel-server-soak}
sysnr=${VORTEL_SOAK_SYSNR:-97}
kinds=${VORTEL_SOAK_KINDS:-idle drip guess large rows names forge noread:20}
port=$((3300 + 10#$sysnr))
clients=32
calls=200 # per vortel-load run; each client runs again until the end

for tool in "$build/bin/vortel-sim" "$build/tests/vortel-load" "$build/tests/vortel-hostile"; do
  [ -x "$tool" ] || { echo "soak: $tool is missing (build vortel-sim vortel-load vortel-hostile)" >&2; exit 1; }
done
mkdir -p "$work"
rm -f "$work/soak.db" "$work"/client-*.txt
"$build/bin/vortel-sim" serve "$work/soak.db" --sysnr "$sysnr" >"$work/announce.txt" 2>"$work/server.log" &
server=$!
trap 'kill "$server" 2>/dev/null' EXIT
for _ in $(seq 50); do
  grep -q serving "$work/announce.txt" 2>/dev/null && break
  sleep 0.2
done
grep -q serving "$work/announce.txt" || { echo "soak: the server did not start" >&2; exit 1; }

memory() {
  awk -v t="$(($(date +%s) - start))" -v k="$1" \
    '/^VmRSS|^VmHWM/ {v[$1] = $2} END {printf "%5ds %-7s VmRSS %7d kB  VmHWM %7d kB\n", t, k, v["VmRSS:"], v["VmHWM:"]}' \
    "/proc/$server/status"
}

start=$(date +%s)
end=$((start + seconds))
echo "server pid $server on 127.0.0.1:$port; $clients normal clients; $count hostile connections a kind"
memory start

# The normal clients: vortel-load runs one after the other until the end;
# each run's summary line, and its time, go to the client's file. A run
# that ends without its summary (it could not log on, lost its connection,
# or was killed) counts as one error, with its exit status.
for i in $(seq "$clients"); do
  (
    while [ "$(date +%s)" -lt "$end" ]; do
      t0=$(date +%s.%N)
      line=$("$build/tests/vortel-load" "CLIENT=800 USER=DEMO PASSWD=welcome ASHOST=127.0.0.1 SYSNR=$sysnr TIMEOUT=30" "$calls" "$i" 2>>"$work/client-$i.err")
      status=$?
      [[ $line =~ ^calls\ [0-9]+\ errors\ [0-9]+\ booked\ [0-9]+\ refused\ [0-9]+$ ]] ||
        line="calls 0 errors 1 booked 0 refused 0"
      echo "$line seconds $(echo "$(date +%s.%N) - $t0" | bc) exit $status" >>"$work/client-$i.txt"
    done
  ) &
done

set -- $kinds
share=$((seconds / $#))
for entry in "$@"; do
  kind=${entry%%:*}
  n=${entry#*:}
  [ "$n" = "$entry" ] && n=$count
  "$build/tests/vortel-hostile" "$kind" "$port" "$n" "$share" >>"$work/hostile.txt" &
  hostile=$!
  while kill -0 "$hostile" 2>/dev/null; do
    sleep 5
    memory "$kind"
  done
done
wait_until=$((end + 120))
while [ "$(jobs -rp | grep -vc "^$server\$")" -gt 0 ] && [ "$(date +%s)" -lt "$wait_until" ]; do
  sleep 2
done
memory end
kill -TERM "$server"
stopped=$(date +%s.%N)
wait "$server"
echo "server stopped $(echo "$(date +%s.%N) - $stopped" | bc) s after SIGTERM, exit $?"
cat "$work/hostile.txt"
cat "$work"/client-*.txt | awk '{c += $2; e += $4; if ($10 > m) m = $10; n++; if ($2 == 0 && $4 == 1) lost++}
  END {printf "normal clients: %d runs, calls %d, errors %d (%d runs without a summary), longest run of %d calls %.1f s\n", n, c, e, lost, '"$calls"', m}'
cat "$work"/client-*.err | sort | uniq -c | sort -rn | head -5
