#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal preset (with the
# command-line tests again over the NW RFC backend loaded at run time), the
# sanitizer preset (address and undefined behaviour), the tsan preset
# (ThreadSanitizer: only what the threaded paths need is built, only their
# tests run), the nwrfc preset (the binding linked with the NW RFC API's
# stand-in: the command-line tests again), then the
# Windows build (cross-built with mingw-w64), whose tests run under wine
# against the normal preset's Linux server. Each part's time is printed at its end,
# and the end of the run lists every test case that skipped, with its reason
# (scripts/skipped.sh), also when a preset failed.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

presets=(default sanitize tsan nwrfc windows)
# The logs of an earlier run are not this run's.
for preset in "${presets[@]}"; do
  rm -f "build/$preset/Testing/Temporary/LastTest.log"
done
trap 'bash scripts/skipped.sh "${presets[@]}"' EXIT

for preset in "${presets[@]}"; do
  echo "== preset $preset"
  start=$SECONDS
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  # The whole output of every test in its log, for the list of skips.
  ctest --preset "$preset" --test-output-size-passed 8388608
  echo "== preset $preset: $((SECONDS - start)) s"
done
