#!/usr/bin/env bash
# cmake --install puts the programs in bin/ and their manual pages in share/man/man1/.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
for program in ozone_series ozone_sites; do
  [ -x "$prefix/bin/$program" ] || { echo "missing bin/$program"; exit 1; }
  [ -s "$prefix/share/man/man1/$program.1" ] || { echo "missing share/man/man1/$program.1"; exit 1; }
done
