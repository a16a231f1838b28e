#!/usr/bin/env bash
# Sets up, builds and runs every test, in the normal preset and in the
# sanitizer preset (address and undefined behaviour).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

for preset in default sanitize; do
  echo "== preset $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
