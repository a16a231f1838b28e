#!/usr/bin/env bash
# Installs what is missing from Debian's packages, by need:
#
#   bash scripts/setup.sh demo    what the build of vortel, vortel-passwdx,
#                                 vortel-sim and vortel-table and the demo
#                                 call need (scripts/demo.sh)
#   bash scripts/setup.sh         that and everything the tests need
#                                 (scripts/test.sh): GoogleTest and Google
#                                 Benchmark, the sqlite3 command, clang and
#                                 libFuzzer for the fuzz preset, mingw-w64 and
#                                 wine for the Windows build, jq and Python for
#                                 the JSON tests, and DuckDB from npm
#
# Safe to run again: it does nothing when all are there.
set -euo pipefail

need=${1:-test}
case "$need" in
  demo | test) ;;
  *) echo "usage: bash scripts/setup.sh [demo|test]" >&2; exit 2 ;;
esac

# The build: compiler, CMake with Ninja, SQLite for the simulated system
# and crypt for its password hashes.
packages=(cmake ninja-build g++ libsqlite3-dev libcrypt-dev)
if [ "$need" = test ]; then
  packages+=(
    pkg-config libgtest-dev libgmock-dev libbenchmark-dev sqlite3 time
    clang-14 libfuzzer-14-dev
    # The Windows build: the mingw-w64 cross compilers, GoogleTest's source
    # (built for Windows) and wine to run its tests.
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix googletest wine wine64
    # Scripts that read and write vortel's JSON (tests/cli/json_test.cpp).
    jq python3
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "$need" = test ] || exit 0

# DuckDB for the loader tests (tests/cli/table_load_test.cpp), from the npm
# registry into .cache/npm; its native library comes inside the registry's
# package for the platform. A machine without node or the registry goes on
# without it: those tests then skip and say why.
duckdb_dir="$(cd "$(dirname "$0")/.." && pwd)/.cache/npm"
duckdb_package="@duckdb/node-api@1.5.6-r.1"
if [ ! -d "$duckdb_dir/node_modules/@duckdb/node-api" ]; then
  if command -v npm >/dev/null; then
    echo "setup: installing $duckdb_package into $duckdb_dir"
    mkdir -p "$duckdb_dir"
    npm install --prefix "$duckdb_dir" --no-audit --no-fund --silent "$duckdb_package" ||
      echo "setup: $duckdb_package could not be installed; the DuckDB loader tests will skip"
  else
    echo "setup: npm is missing; the DuckDB loader tests will skip"
  fi
fi
