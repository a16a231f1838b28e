# Shared by the bench scripts (sourced): an optimised build of the commands
# in build/table-bench, SIMDB files of generated bookings in
# $VORTEL_BENCH_DIR (default /tmp/vortel-table-bench), each created once and
# reused, and a timing helper.
#
# Sets: source_dir, work, build, key (SBOOK's key order); start_server and
# stop_server run one `vortel-sim serve` (stopped when the script ends).
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${VORTEL_BENCH_DIR:-/tmp/vortel-table-bench}
build="$source_dir/build/table-bench"
key="CARRID, CONNID, FLDATE, BOOKID"
mkdir -p "$work"

for tool in sqlite3 /usr/bin/time awk; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (bash scripts/setup.sh installs it)" >&2; exit 1; }
done

cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORTEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target vortel vortel-table vortel-sim -j2 >/dev/null

# The SIMDB file with BOOKINGS generated bookings (client 800).
simdb_path() { echo "$work/sbook-$1.db"; }

# Creates that file unless it is there; prints how long that took.
simdb_make() {
  local database
  database=$(simdb_path "$1")
  if [ -s "$database" ]; then
    echo "SIMDB file $database: reused"
    return
  fi
  rm -f "$database"
  local start=$EPOCHREALTIME
  "$build/bin/vortel-sim" generate "$database" --bookings "$1" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" -v f="$database" \
    'BEGIN { printf "SIMDB file %s: generated in %.1f s\n", f, b - a }'
}

# Rows of SBOOK in client 800 of a SIMDB file.
sbook_rows() { sqlite3 "$1" "SELECT count(*) FROM SBOOK WHERE MANDT = '800'"; }

# Runs a command with its standard output to a file and its standard error
# to $work/stderr.txt; prints "elapsed-seconds peak-KiB cpu-seconds status",
# the status 128 + N when signal N ended the command.
timed() {
  local output=$1
  shift
  /usr/bin/time -f "%e %M %U %S %x" -o "$work/time.txt" "$@" >"$output" 2>"$work/stderr.txt" || true
  awk '/terminated by signal/ { signal = $NF }
       END { printf "%s %s %.2f %s\n", $1, $2, $3 + $4, signal ? 128 + signal : $5 }' "$work/time.txt"
}

server_pid=
stop_server() {
  [ -n "$server_pid" ] || return 0
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=
}
trap stop_server EXIT
trap 'exit 1' INT TERM

# Starts vortel-sim serve on FILE, with the further options given, on the
# first free system number from 10; sets server_pid and sysnr once it prints
# that it accepts connections.
start_server() { # file [option...]
  for sysnr in $(seq -w 10 99); do
    "$build/bin/vortel-sim" serve "$@" --sysnr "$sysnr" >"$work/server.out" 2>"$work/server.log" &
    server_pid=$!
    for _ in $(seq 100); do
      [ -s "$work/server.out" ] && return 0
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    stop_server
  done
  echo "bench: vortel-sim serve found no free port" >&2
  exit 1
}
