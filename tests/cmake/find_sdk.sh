#!/bin/sh
# Configures tests/cmake/find_sdk with the mingw tool chain file against an
# SDK folder made here (lib/sapnwrfc.lib): the cross build must find SAP's
# library in the user's folder, outside the tool chain's root.
#
#   find_sdk.sh SOURCE_DIR
set -eu
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sdk/lib"
: > "$work/sdk/lib/sapnwrfc.lib"
cmake -S "$source/tests/cmake/find_sdk" -B "$work/build" \
  -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64.cmake" -DVORTEL_SOURCE="$source" \
  -DSDK="$work/sdk" > "$work/log" 2>&1 || { cat "$work/log"; exit 1; }
grep -q "found: $work/sdk/lib/sapnwrfc.lib" "$work/log" || { cat "$work/log"; exit 1; }
