#!/bin/sh
# One parallel read under ThreadSanitizer: vortel-table reads SBOOK of the
# demo system in 8 ranges side by side, in small blocks, on the backend
# given (classic, or nwrfc: the NW RFC stand-in loaded at run time), from
# the embedded system or a served one (the server's work processes answer
# the 8 sessions side by side). The output must be the bytes of one
# session's read; any race ThreadSanitizer sees ends a process with 66.
#
#   parallel_read.sh BUILD_DIR classic|nwrfc embedded|served
set -eu
build=$1
backend=$2
mode=$3
case $backend in
  nwrfc) VORTEL_NWRFC_LIBRARY=$build/nwrfcsdk/lib; export VORTEL_NWRFC_LIBRARY ;;
  classic) unset VORTEL_NWRFC_LIBRARY ;;
  *) echo "backend: classic or nwrfc" >&2; exit 2 ;;
esac
case $mode in
  embedded) table=$build/bin/vortel-table ;;
  served) table=$build/served/vortel-table ;;
  *) echo "mode: embedded or served" >&2; exit 2 ;;
esac
VORTEL_BUILD=$build
TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}"
export VORTEL_BUILD TSAN_OPTIONS
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
logon="CLIENT=800 USER=DEMO PASSWD=welcome"
"$table" -c "$logon" -t SBOOK --budget 2000 -o "$work/one.txt"
"$table" -c "$logon" -t SBOOK --budget 2000 --parallel 8 -o "$work/parallel.txt"
test -s "$work/one.txt"
cmp "$work/one.txt" "$work/parallel.txt"
