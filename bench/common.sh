# Shared by the bench scripts (sourced): an optimised build of the commands
# in build/table-bench, a SIMDB file with $bookings generated bookings in
# $VORTEL_BENCH_DIR (default /tmp/vortel-table-bench), created once and
# reused, and a timing helper.
#
# Sets: source_dir, work, build, database, rows, key.
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${VORTEL_BENCH_DIR:-/tmp/vortel-table-bench}
build="$source_dir/build/table-bench"
mkdir -p "$work"

for tool in sqlite3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (bash scripts/setup.sh installs it)" >&2; exit 1; }
done

cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORTEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target vortel vortel-table vortel-sim -j2 >/dev/null

database="$work/sbook-$bookings.db"
if [ ! -s "$database" ]; then
  rm -f "$database"
  "$build/tools/vortel-sim" init "$database" >/dev/null
  "$build/tools/vortel-sim" generate "$database" --bookings "$bookings"
fi
rows=$(sqlite3 "$database" "SELECT count(*) FROM SBOOK WHERE MANDT = '800'")
key="CARRID, CONNID, FLDATE, BOOKID"

# Runs a command with its output to a file; prints "seconds peak-KB".
timed() {
  local output=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" >"$output"
  cat "$work/time.txt"
}
