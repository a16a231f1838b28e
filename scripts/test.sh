#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal preset, the sanitizer
# preset (address and undefined behaviour), the nwrfc preset (the binding
# over the NW RFC API's stand-in: the command-line tests again), then the
# Windows build (cross-built with mingw-w64), whose tests run under wine
# against the normal preset's Linux server. Each part's time is printed at its end.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

for preset in default sanitize nwrfc windows; do
  echo "== preset $preset"
  start=$SECONDS
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
  echo "== preset $preset: $((SECONDS - start)) s"
done
