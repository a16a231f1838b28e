#!/usr/bin/env bash
# Sets up, builds, and runs vortel once against the embedded simulated system.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target vortel

./build/default/driver/vortel -h
