#!/usr/bin/env bash
# Sets up, builds, and runs one call of vortel against the embedded simulated
# system: the flights of Lufthansa from BAPI_FLIGHT_GETLIST, written as the
# structure description of the flight list (with the fields' English texts)
# followed by its rows as semicolon-delimited text, both on standard output.
set -euo pipefail
cd "$(dirname "$0")/.."

# Only what this build and call need; scripts/test.sh installs the rest.
bash scripts/setup.sh demo
cmake --preset default >/dev/null
cmake --build --preset default --target vortel vortel-passwdx vortel-sim vortel-table

./build/default/bin/vortel -c "CLIENT=800 USER=DEMO PASSWD=welcome LANG=E" \
  -F BAPI_FLIGHT_GETLIST -I AIRLINE=LH -T FLIGHT_LIST,s=-,w=- -D ";"
