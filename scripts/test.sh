#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal preset (with the
# command-line tests again over the NW RFC backend loaded at run time), the
# sanitizer preset (address and undefined behaviour), the tsan preset
# (ThreadSanitizer: only what the threaded paths need is built, only their
# tests run), the nwrfc preset (the binding linked with the NW RFC API's
# stand-in: the command-line tests again), then the
# Windows build (cross-built with mingw-w64), whose tests run under wine
# against the normal preset's Linux server. Each part's time is printed at its end.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

for preset in default sanitize tsan nwrfc windows; do
  echo "== preset $preset"
  start=$SECONDS
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
  echo "== preset $preset: $((SECONDS - start)) s"
done
