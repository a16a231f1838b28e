#!/usr/bin/env bash
# The read path in one run: vortel-table against sqlite3, vortel-table's
# peak memory as the table grows, and the peak memory of one vortel call of
# RFC_READ_TABLE against the bytes of its DATA table.
#
#   bash bench/read_path.sh
#
# Settings (environment):
#   VORTEL_BENCH_ROWS        bookings of the first SIMDB file   (1000000)
#   VORTEL_BENCH_LARGE_ROWS  bookings of the second SIMDB file  (5000000)
#   VORTEL_BENCH_ROUNDS      alternating rounds of the timings  (3)
#   VORTEL_BENCH_CALL_ROWS   ROWCOUNT of the single vortel call (200000)
#   VORTEL_BENCH_QUICK=1     20000 and 50000 bookings, a call of 10000 rows:
#                            checks the script itself in seconds
#   VORTEL_BENCH_PARALLEL_ONLY=1  only 5. below (no second SIMDB file)
#   VORTEL_BENCH_DIR         where the SIMDB files and outputs live
#                            (/tmp/vortel-table-bench); the files are
#                            generated once and reused
#
# Prints the machine's cores and load first, then:
#   1. times, in alternating rounds, sqlite3 -csv printing SBOOK of client
#      800 in key order, vortel-table -t SBOOK -D , on the same SIMDB file
#      embedded (the simulated system inside the process), and vortel-table
#      over TCP against `vortel-sim serve` on that file (started on a free
#      loopback port 3300 + NN and stopped by this script); prints each
#      side's median and the ratios of the medians, and whether both
#      vortel-table outputs hold sqlite3's rows;
#   2. vortel-table's peak resident memory (embedded) on both SIMDB files;
#   3. one vortel call of RFC_READ_TABLE on SBOOK with ROWCOUNT rows, its
#      DATA table written raw to a file, embedded and over TCP: its peak
#      resident memory against the bytes of DATA;
#   4. filtered reads on the first SIMDB file, in alternating rounds with
#      the whole read, embedded and over TCP: vortel-table -D , --where
#      "CARRID = 'LH'" (a leading key field) and --where "CUSTTYPE = 'B'"
#      (another field); the time per delivered row of the first against the
#      whole read's, the time in all of the second against the whole read's,
#      and whether both hold sqlite3's rows;
#   5. vortel-table -t SBOOK -D , over TCP in one session against
#      --parallel 2, in alternating rounds: the ratio of the elapsed
#      medians (target at most 0.65 on two cores), whether both outputs are
#      the same bytes, and whether the server runs requests side by side
#      (work processes) or one at a time, which no number of sessions can
#      pass.
# Each figure is marked PASS or FAIL against its target: vortel-table within
# 1.5 times sqlite3's time embedded and 2 times over TCP; its peak memory
# the same at both sizes (within 10%) and under 20 MB; the single call's
# peak at most 1.5 times its DATA bytes plus 20 MB; a filter on a leading
# key field within 1.5 times the whole read's time per delivered row, one
# on another field within 1.5 times the whole read's time in all. MB are
# 10^6 bytes.
# Embedded, vortel-table's and vortel's time and memory include the
# simulated system, which runs inside the process and reads the file with
# SQLite too; over TCP they are the client's, and the server's peak memory
# is printed at the end.
# The script measures; it ends with 0 whatever the figures, and with 1 only
# when it cannot set up.
set -euo pipefail

if [ -n "${VORTEL_BENCH_QUICK:-}" ]; then
  defaults=(20000 50000 10000)
else
  defaults=(1000000 5000000 200000)
fi
bookings=${VORTEL_BENCH_ROWS:-${defaults[0]}}
large_bookings=${VORTEL_BENCH_LARGE_ROWS:-${defaults[1]}}
call_rows=${VORTEL_BENCH_CALL_ROWS:-${defaults[2]}}
rounds=${VORTEL_BENCH_ROUNDS:-3}
for n in "$bookings" "$large_bookings" "$call_rows" "$rounds"; do
  [[ $n =~ ^[1-9][0-9]*$ ]] || { echo "bench: '$n' is not a positive whole number" >&2; exit 1; }
done

source "$(dirname "$0")/common.sh"
vortel_table="$build/bin/vortel-table"
vortel="$build/bin/vortel"
logon="CLIENT=800 USER=DEMO PASSWD=welcome"

echo "machine: $(nproc) cores, load average $(cut -d ' ' -f 1-3 /proc/loadavg)"
parallel_only=${VORTEL_BENCH_PARALLEL_ONLY:-}
[ -z "$parallel_only" ] || large_bookings=$bookings
simdb_make "$bookings"
simdb_make "$large_bookings"
database=$(simdb_path "$bookings")
large_database=$(simdb_path "$large_bookings")
rows=$(sbook_rows "$database")
large_rows=$(sbook_rows "$large_database")

# --- helpers -----------------------------------------------------------

# Bytes as MB (10^6 bytes) with one decimal.
bytes_mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }

# KiB as MB.
mb() { bytes_mb "$(($1 * 1024))"; }

# PASS when VALUE <= LIMIT and every run so far ended with 0.
verdict() { awk -v v="$1" -v l="$2" -v f="$failed_runs" 'BEGIN { print (v <= l && f == 0 ? "PASS" : "FAIL") }'; }

# The median of its arguments.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Notes a run that did not end with 0, with the end of its messages: the
# figures from then on are marked FAIL.
failed_runs=0
check_status() { # what status
  [ "$2" = 0 ] && return
  failed_runs=$((failed_runs + 1))
  echo "  $1 ended with $2: $(tail -n 3 "$work/stderr.txt" | tr '\n' ' ')"
}

start_server "$database"
declare -A connection=([embedded]="$logon SIMDB=$database" [TCP]="$logon ASHOST=127.0.0.1 SYSNR=$sysnr")
declare -A target=([embedded]=1.5 [TCP]=2)
echo "vortel-sim serve $database on 127.0.0.1:33$sysnr"

# --- 5. (run last, or alone) one session against two ------------------------

parallel_section() {
  local sessions work_processes usage
  # vortel-sim's usage text (its exit status is 2) names the option when the
  # server has work processes; read whole first, as pipefail would count
  # the usage's exit status against the pipe.
  usage=$("$build/bin/vortel-sim" 2>&1 || true)
  if grep -q -- --work-processes <<<"$usage"; then
    work_processes="requests side by side on its work processes"
  else
    work_processes="one request at a time (no work processes): two sessions take turns at it"
  fi
  echo
  echo "5. SBOOK of client 800 over TCP, $rows rows: vortel-table -D , in one session and with --parallel 2,"
  echo "   $rounds alternating rounds; the server runs $work_processes"
  declare -A times
  for round in $(seq "$rounds"); do
    line="  round $round"
    for sessions in 1 2; do
      read -r s _ _ status < <(timed "$work/parallel-$sessions.csv" "$vortel_table" -c "${connection[TCP]}" \
        -t SBOOK -D , --parallel "$sessions")
      check_status "--parallel $sessions" "$status"
      times[$sessions]+=" $s"
      line+=", $sessions session(s) $s"
    done
    echo "$line"
  done
  local one two ratio differ
  one=$(median ${times[1]})
  two=$(median ${times[2]})
  ratio=$(awk -v a="$two" -v b="$one" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 999) }')
  echo "  medians: one session $one s, two sessions $two s"
  printf '  --parallel 2 / one session, ratio of the elapsed medians: %s (target <= 0.65)  %s\n' "$ratio" \
    "$(verdict "$ratio" 0.65)"
  cmp -s "$work/parallel-1.csv" "$work/parallel-2.csv" && differ=0 || differ=1
  echo "  both outputs the same bytes: $(verdict "$differ" 0)"
}

if [ -n "$parallel_only" ]; then
  parallel_section
  stop_server
  exit 0
fi

# --- 1. vortel-table against sqlite3 ---------------------------------------

# One timed run of a side (sqlite3, embedded or TCP) with its output to FILE.
read_sbook() { # side file
  if [ "$1" = sqlite3 ]; then
    timed "$2" sqlite3 -csv "$database" "SELECT * FROM SBOOK WHERE MANDT = '800' ORDER BY $key"
  else
    timed "$2" "$vortel_table" -c "${connection[$1]}" -t SBOOK -D ,
  fi
}

echo
echo "1. SBOOK of client 800, $rows rows in key order ($key), $rounds alternating rounds"
echo "   (seconds elapsed: sqlite3 -csv, vortel-table -D , embedded and over TCP)"
declare -A elapsed cpu peak
for round in $(seq "$rounds"); do
  line="  round $round"
  for side in sqlite3 embedded TCP; do
    read -r s kb c status < <(read_sbook "$side" "$work/$side.csv")
    check_status "$side" "$status"
    elapsed[$side]+=" $s" cpu[$side]+=" $c"
    [ "$kb" -le "${peak[$side]:-0}" ] || peak[$side]=$kb
    line+=", $side $s"
  done
  echo "$line"
done

# What vortel-table writes, from sqlite3: packed amounts are stored in units
# of their last decimal, and vortel-table writes them as R/3's
# RFC_READ_TABLE does, in a column of the field's dictionary length: the
# decimals after a point, a minus behind a negative value, cut on the left
# behind a '*' when the column is too narrow.
packed() { # column decimals width
  local unit=$((10 ** $2))
  local text="(printf('%d.%0$2d', abs($1) / $unit, abs($1) % $unit) || CASE WHEN $1 < 0 THEN '-' ELSE '' END)"
  echo "CASE WHEN length($text) <= $3 THEN $text ELSE '*' || substr($text, length($text) - $3 + 2) END"
}
columns="MANDT, CARRID, CONNID, FLDATE, BOOKID, CUSTOMID, CUSTTYPE, SMOKER, $(packed LUGGWEIGHT 4 8), WUNIT,
  INVOICE, CLASS, $(packed FORCURAM 2 15), FORCURKEY, $(packed LOCCURAM 2 15), LOCCURKEY, ORDER_DATE, COUNTER,
  AGENCYNUM, CANCELLED, RESERVED, PASSNAME, PASSFORM, PASSBIRTH"
sqlite3 -separator , "$database" "SELECT $columns FROM SBOOK WHERE MANDT = '800' ORDER BY $key" >"$work/expected.csv"

declare -A middle
line="  medians (cpu user + sys)"
for side in sqlite3 embedded TCP; do
  middle[$side]=$(median ${elapsed[$side]})
  line+=", $side ${middle[$side]} s ($(median ${cpu[$side]}) s)"
done
echo "$line"
echo "  (embedded, vortel-table's cpu includes the simulated system; over TCP, the server's is not counted)"
for side in embedded TCP; do
  ratio=$(awk -v a="${middle[$side]}" -v b="${middle[sqlite3]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 999) }')
  printf '  vortel-table %-8s / sqlite3, ratio of the elapsed medians: %s (target <= %s)  %s\n' "$side" "$ratio" \
    "${target[$side]}" "$(verdict "$ratio" "${target[$side]}")"
done
for side in embedded TCP; do
  cmp -s "$work/$side.csv" "$work/expected.csv" && differ=0 || differ=1
  printf '  vortel-table %-8s output holds the same rows as sqlite3 (same fields, list mode): %s\n' "$side" \
    "$(verdict "$differ" 0)"
done

# --- 2. vortel-table's peak memory as the table grows ----------------------

echo
echo "2. vortel-table -t SBOOK -D , embedded: peak resident memory"
read -r _ large_kb _ status < <(timed /dev/null "$vortel_table" -c "$logon SIMDB=$large_database" -t SBOOK -D ,)
check_status "vortel-table on $large_rows rows" "$status"
small_kb=${peak[embedded]}
echo "  $rows rows: $(mb "$small_kb") MB (the largest of the rounds above; over TCP $(mb "${peak[TCP]}") MB)"
echo "  $large_rows rows: $(mb "$large_kb") MB"
difference=$(awk -v a="$large_kb" -v b="$small_kb" 'BEGIN { d = a - b; print (d < 0 ? -d : d) / b }')
echo "  equal within 10%: $(awk -v d="$difference" 'BEGIN { printf "%.1f%% apart", d * 100 }')  $(verdict "$difference" 0.1)"
bigger=$((small_kb > large_kb ? small_kb : large_kb))
echo "  under 20 MB: $(mb "$bigger") MB  $(verdict "$((bigger * 1024))" 19999999)"

# --- 3. one vortel call against its DATA table ------------------------------

echo
echo "3. vortel -F RFC_READ_TABLE, QUERY_TABLE SBOOK, ROWCOUNT $call_rows, DATA written raw to a file"
for side in embedded TCP; do
  read -r s kb _ status < <(timed /dev/null "$vortel" -c "${connection[$side]}" -F RFC_READ_TABLE \
    -I QUERY_TABLE=SBOOK -I "ROWCOUNT=$call_rows" -T "DATA,s=$work/data.s,w=$work/data.raw")
  check_status "vortel $side" "$status"
  width=$(cut -d , -f 6 "$work/data.s" 2>/dev/null || echo 0)
  bytes=$(stat -c %s "$work/data.raw" 2>/dev/null || echo 0)
  rm -f "$work/data.raw" "$work/data.s"
  limit=$((bytes * 3 / 2 + 20000000))
  printf '  %-8s %s s, peak %s MB; DATA %s rows x %s bytes = %s MB; limit 1.5 x DATA + 20 MB = %s MB  %s\n' \
    "$side" "$s" "$(mb "$kb")" "$((width > 0 ? bytes / width : 0))" "$width" \
    "$(bytes_mb "$bytes")" "$(bytes_mb "$limit")" "$(verdict "$((kb * 1024))" "$limit")"
done

# --- 4. filtered reads against the whole read --------------------------------

declare -A condition=([whole]="" [key]="CARRID = 'LH'" [other]="CUSTTYPE = 'B'")
declare -A delivered

# One timed run of vortel-table on a side with a case's condition.
read_filtered() { # side case file
  local where=()
  [ -z "${condition[$2]}" ] || where=(--where "${condition[$2]}")
  timed "$3" "$vortel_table" -c "${connection[$1]}" -t SBOOK -D , ${where[@]+"${where[@]}"}
}

# The same rows from sqlite3, as in 1.
for case in whole key other; do
  sqlite3 -separator , "$database" "SELECT $columns FROM SBOOK WHERE MANDT = '800'${condition[$case]:+ AND ${condition[$case]}} ORDER BY $key" \
    >"$work/expected-$case.csv"
  delivered[$case]=$(wc -l <"$work/expected-$case.csv")
done

echo
echo "4. SBOOK of client 800 filtered, against the whole read (${delivered[whole]} rows), $rounds alternating rounds"
echo "   key:   --where \"${condition[key]}\" (a leading key field, ${delivered[key]} rows)"
echo "   other: --where \"${condition[other]}\" (another field, ${delivered[other]} rows)"
declare -A filtered
for round in $(seq "$rounds"); do
  line="  round $round"
  for side in embedded TCP; do
    for case in whole key other; do
      read -r s _ _ status < <(read_filtered "$side" "$case" "$work/$side-$case.csv")
      check_status "$side $case" "$status"
      filtered[$side-$case]+=" $s"
      line+=", $side $case $s"
    done
  done
  echo "$line"
done

# Microseconds a row: elapsed seconds over rows.
per_row() { awk -v s="$1" -v n="$2" 'BEGIN { printf "%.2f", (n > 0 ? s * 1e6 / n : 0) }'; }

for side in embedded TCP; do
  for case in whole key other; do
    middle[$side-$case]=$(median ${filtered[$side-$case]})
  done
  whole_row=$(per_row "${middle[$side-whole]}" "${delivered[whole]}")
  key_row=$(per_row "${middle[$side-key]}" "${delivered[key]}")
  echo "  $side: whole ${middle[$side-whole]} s ($whole_row us a row), key ${middle[$side-key]} s ($key_row us a row), other ${middle[$side-other]} s"
  ratio=$(awk -v a="$key_row" -v b="$whole_row" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 999) }')
  printf '    key / whole, time per delivered row: %s (target <= 1.5)  %s\n' "$ratio" "$(verdict "$ratio" 1.5)"
  ratio=$(awk -v a="${middle[$side-other]}" -v b="${middle[$side-whole]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 999) }')
  printf '    other / whole, time in all: %s (target <= 1.5)  %s\n' "$ratio" "$(verdict "$ratio" 1.5)"
  for case in key other; do
    cmp -s "$work/$side-$case.csv" "$work/expected-$case.csv" && differ=0 || differ=1
    printf '    %s output holds the same rows as sqlite3: %s\n' "$case" "$(verdict "$differ" 0)"
  done
done

parallel_section

server_kb=$(awk '/^VmHWM/ { print $2 }' "/proc/$server_pid/status" 2>/dev/null || echo 0)
stop_server
echo
echo "vortel-sim serve: peak resident memory $(mb "${server_kb:-0}") MB"
[ "$failed_runs" = 0 ] || echo "$failed_runs run(s) did not end with 0: the figures from the first of them on are marked FAIL"
exit 0
