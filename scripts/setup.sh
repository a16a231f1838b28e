#!/usr/bin/env bash
# Installs what is missing from Debian's packages (Debian 12), by need:
#
#   bash scripts/setup.sh demo    what the build of vortel, vortel-passwdx,
#                                 vortel-sim and vortel-table and the demo
#                                 call need (scripts/demo.sh)
#   bash scripts/setup.sh         that and everything the tests need
#   bash scripts/setup.sh test    (scripts/test.sh): GoogleTest and Google
#                                 Benchmark, the sqlite3 command, mingw-w64
#                                 and wine for the Windows build, jq and
#                                 Python for the JSON tests, node and npm,
#                                 and DuckDB from the npm registry for the
#                                 loader tests, man-db for the manual pages
#   bash scripts/setup.sh fuzz    the demo's and clang with libFuzzer for the
#                                 fuzz preset (scripts/fuzz.sh)
#   bash scripts/setup.sh package the demo's, mingw-w64, dpkg-dev (for the
#                                 package's dependencies) and lintian
#                                 (scripts/package.sh)
#
# Safe to run again: it does nothing when all are there. It ends with exit
# code 1 and says what is missing when something cannot be installed: a
# test run without it would not test everything.
set -euo pipefail

need=${1:-test}
case "$need" in
  demo | test | fuzz | package) ;;
  *) echo "usage: bash scripts/setup.sh [demo|test|fuzz|package]" >&2; exit 2 ;;
esac

# The build: compiler, CMake with Ninja, SQLite for the simulated system
# and crypt for its password hashes.
packages=(cmake ninja-build g++ libsqlite3-dev libcrypt-dev)
case "$need" in
  test)
    packages+=(
      pkg-config libgtest-dev libgmock-dev libbenchmark-dev sqlite3 time
      # The Windows build: the mingw-w64 cross compilers, GoogleTest's source
      # (built for Windows) and wine to run its tests.
      g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix googletest wine wine64
      # Scripts that read and write vortel's JSON (tests/cli/json_test.cpp).
      jq python3
      # The manual pages' check (man --warnings) and the package test
      # (cpack's dependencies from dpkg-shlibdeps).
      man-db groff-base dpkg-dev
    )
    ;;
  fuzz) packages+=(clang-14 libfuzzer-14-dev) ;;
  package) packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix dpkg-dev lintian man-db) ;;
esac

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
# DuckDB's loader tests (tests/cli/table_load_test.cpp) run it in node,
# installed with npm: Debian's nodejs and npm, unless a node with its own
# npm is there (NodeSource's nodejs brings npm and conflicts with Debian's).
if [ "$need" = test ] && ! { command -v node && command -v npm; } >/dev/null; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  if ! "${sudo_cmd[@]}" apt-get update -qq ||
    ! DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "setup: apt-get could not install ${missing[*]} (run as root or with sudo, on Debian 12 with its package sources)" >&2
    exit 1
  fi
  still=()
  for p in "${missing[@]}"; do
    installed "$p" || still+=("$p")
  done
  [ "$need" != test ] || command -v npm >/dev/null || still+=("npm (the command)")
  if [ ${#still[@]} -gt 0 ]; then
    echo "setup: still not installed: ${still[*]}" >&2
    exit 1
  fi
fi

[ "$need" = test ] || exit 0

# DuckDB for the loader tests, from the npm registry into .cache/npm; its
# native library comes inside the registry's package for the platform.
duckdb_dir="$(cd "$(dirname "$0")/.." && pwd)/.cache/npm"
duckdb_package="@duckdb/node-api@1.5.6-r.1"
if [ ! -d "$duckdb_dir/node_modules/@duckdb/node-api" ]; then
  echo "setup: installing $duckdb_package into $duckdb_dir"
  mkdir -p "$duckdb_dir"
  if ! npm install --prefix "$duckdb_dir" --no-audit --no-fund --silent "$duckdb_package"; then
    echo "setup: npm could not install $duckdb_package from the npm registry; the DuckDB loader tests need it" >&2
    exit 1
  fi
fi
