#!/usr/bin/env bash
# The Debian package of a build, installed into an empty root (unpacked by
# dpkg-deb) and run from there alone: vortel --version, the demo call on
# the embedded simulated system, every manual page through man -l, and the
# bash completion. The package is made from the build the tests run on
# (cpack), so it costs no second build.
#
#   bash tests/package/installed_test.sh BUILD_DIRECTORY PROJECT_VERSION
set -euo pipefail
build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(echo "$work"/out/vortel_"$version"_*.deb)
[ -f "$deb" ] || fail "no package vortel_${version}_*.deb"
dpkg-deb -f "$deb" Depends | grep -q 'libsqlite3-0' || fail "the package does not declare SQLite: $(dpkg-deb -f "$deb" Depends)"

root=$work/root
mkdir "$root"
dpkg-deb -x "$deb" "$root"
# Only the installed commands, and the system's tools the checks use.
installed=(env -i "PATH=$root/usr/bin:/usr/bin:/bin" LC_ALL=C.UTF-8 HOME="$work")

for command in vortel vortel-table vortel-passwdx vortel-sim; do
  [ -x "$root/usr/bin/$command" ] || fail "$command is not installed in usr/bin"
done
[ "$("${installed[@]}" sh -c 'command -v vortel')" = "$root/usr/bin/vortel" ] ||
  fail "vortel is not found in the root"

out=$("${installed[@]}" vortel --version)
[ "$out" = "vortel $version
RFC backend: classic stand-in" ] || fail "vortel --version printed: $out"

# The demo call of scripts/demo.sh.
out=$(cd "$work" && "${installed[@]}" vortel -c "CLIENT=800 USER=DEMO PASSWD=welcome LANG=E" \
  -F BAPI_FLIGHT_GETLIST -I AIRLINE=LH -T FLIGHT_LIST,s=-,w=- -D ";")
case $out in
  "AIRLINEID,3,0,0,0,121,Airline code"*"LH;Lufthansa;"*) ;;
  *) fail "the demo call printed: $out" ;;
esac

for command in vortel vortel-table vortel-passwdx vortel-sim; do
  page=$root/usr/share/man/man1/$command.1.gz
  [ -f "$page" ] || fail "no manual page $command(1)"
  text=$("${installed[@]}" MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err")
  [ ! -s "$work/man.err" ] || fail "man -l $command.1.gz warned: $(cat "$work/man.err")"
  grep -q "^NAME" <<<"$text" || fail "man -l $command.1.gz shows no NAME section"
  grep -q "$command" <<<"$text" || fail "man -l $command.1.gz does not name $command"
  completion=$root/usr/share/bash-completion/completions/$command
  "${installed[@]}" bash -c 'source "$1" && complete -p "$2"' _ "$completion" "$command" >/dev/null ||
    fail "the completion of $command does not load"
done
for file in README.md CHANGELOG.md LICENSE copyright changelog.gz docs/vortel.md; do
  [ -f "$root/usr/share/doc/vortel/$file" ] || fail "usr/share/doc/vortel/$file is not installed"
done
echo "installed package $(basename "$deb"): version, demo call, manual pages and completion as expected"
