#!/usr/bin/env bash
# vortel-table against sqlite3's CSV export on a SIMDB file with a million
# generated bookings in SBOOK.
#
#   bash bench/table_vs_sqlite.sh [BOOKINGS]      (default 1000000)
#
# Builds vortel-table and vortel-sim optimised in build/table-bench, creates
# the SIMDB file once in $VORTEL_BENCH_DIR (default /tmp/vortel-table-bench)
# and reuses it, then in one run:
#   1. times vortel-table -t SBOOK -D , (every field of every booking of
#      client 800, read through RFC_READ_TABLE in blocks) with its peak
#      memory, and again for a tenth of the rows (-n) to show that the peak
#      does not grow with the rows;
#   2. times sqlite3's CSV export of the same rows from the same file
#      (sqlite3 -csv FILE "SELECT * FROM SBOOK WHERE MANDT = '800' ORDER BY
#      <key>");
#   3. checks that vortel-table's output equals what sqlite3 prints for the
#      same fields with packed amounts converted by the rules by which R/3
#      writes them into RFC_READ_TABLE's text columns (list mode, ','
#      between fields; the query used by the command-line tests);
#   4. prints the times, their ratio and vortel-table's peak memory.
# Note: vortel-table's time and memory include the simulated R/3 system,
# which runs inside the same process and reads the file with SQLite too.
set -euo pipefail

bookings=${1:-1000000}
source "$(dirname "$0")/common.sh"
connection="CLIENT=800 USER=DEMO PASSWD=welcome SIMDB=$database"

read -r table_seconds table_kb < <(timed "$work/vortel.csv" "$build/tools/vortel-table" -c "$connection" -t SBOOK -D ,)
read -r tenth_seconds tenth_kb < <(timed /dev/null "$build/tools/vortel-table" -c "$connection" -t SBOOK -D , -n $((rows / 10)))
read -r sqlite_seconds sqlite_kb < <(timed "$work/sqlite.csv" sqlite3 -csv "$database" \
  "SELECT * FROM SBOOK WHERE MANDT = '800' ORDER BY $key")

# Packed amounts are stored in units of their last decimal; vortel-table
# writes them as R/3's RFC_READ_TABLE does, in a column of the field's
# dictionary length: the decimals after a point, a minus behind a negative
# value, cut on the left behind a '*' when the column is too narrow.
packed() { # column decimals width
  local unit=$((10 ** $2))
  local text="(printf('%d.%0$2d', abs($1) / $unit, abs($1) % $unit) || CASE WHEN $1 < 0 THEN '-' ELSE '' END)"
  echo "CASE WHEN length($text) <= $3 THEN $text ELSE '*' || substr($text, length($text) - $3 + 2) END"
}
columns="MANDT, CARRID, CONNID, FLDATE, BOOKID, CUSTOMID, CUSTTYPE, SMOKER, $(packed LUGGWEIGHT 4 8), WUNIT,
  INVOICE, CLASS, $(packed FORCURAM 2 15), FORCURKEY, $(packed LOCCURAM 2 15), LOCCURKEY, ORDER_DATE, COUNTER,
  AGENCYNUM, CANCELLED, RESERVED, PASSNAME, PASSFORM, PASSBIRTH"
sqlite3 -separator , "$database" "SELECT $columns FROM SBOOK WHERE MANDT = '800' ORDER BY $key" >"$work/expected.csv"
if cmp -s "$work/vortel.csv" "$work/expected.csv"; then same=yes; else same=NO; fi

lines=$(wc -l <"$work/vortel.csv")
echo "SBOOK rows of client 800:           $rows (vortel-table wrote $lines lines)"
echo "vortel-table -D , (all rows):       ${table_seconds} s, peak memory $((table_kb / 1024)) MB"
echo "vortel-table -D , -n $((rows / 10)):       ${tenth_seconds} s, peak memory $((tenth_kb / 1024)) MB"
echo "sqlite3 -csv export:                ${sqlite_seconds} s, peak memory $((sqlite_kb / 1024)) MB"
awk -v a="$table_seconds" -v b="$sqlite_seconds" \
  'BEGIN { if (b > 0) printf "time ratio vortel-table / sqlite3:  %.2f\n", a / b; else print "time ratio: sqlite3 took 0 s" }'
echo "output equal to sqlite3's (same fields, list mode): $same"
[ "$same" = yes ]
