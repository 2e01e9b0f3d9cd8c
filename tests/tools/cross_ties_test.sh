#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The programs of a cross build give, byte for byte, the files of the native build on
# data full of exact halves: every v + 0.25 and v + 0.75 in the series, and a site
# record at 52.125, 5.125.
# Usage: cross_ties_test.sh NATIVE_BUILD CROSS_BUILD EMULATOR...
set -euo pipefail
native=$(cd "$1" && pwd)
cross=$(cd "$2" && pwd)
shift 2
emulator=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/grids"
"$native/generate_ties" "$work/grids"
: > "$work/grids/niwa_new.txt"
: > "$work/grids/omi_new.txt"
printf 'name,lat,lon\nmiddle,52.5,5.5\nquarter,52.125,5.125\n' > "$work/sites.csv"

for site in "52.5 5.5" "52.125 5.125"; do
  for build in native cross; do
    mkdir -p "$work/$build"
    cp "$work/grids/"*.txt "$work/$build/"
    if [ "$build" = native ]; then
      (cd "$work/$build" && "$native/ozone_series" <<< "$site" > /dev/null)
    else
      (cd "$work/$build" && "${emulator[@]}" "$cross/ozone_series" <<< "$site" > /dev/null)
    fi
  done
  for file in timeseries.txt latit_longit.txt; do
    cmp "$work/native/$file" "$work/cross/$file" || { echo "$file differs for the site $site"; exit 1; }
  done
done
"$native/ozone_sites" -q -C "$work/grids" "$work/sites.csv" --text "$work/native-sites" --csv "$work/native.csv"
"${emulator[@]}" "$cross/ozone_sites" -q -C "$work/grids" "$work/sites.csv" --text "$work/cross-sites" --csv "$work/cross.csv"
diff -r "$work/native-sites" "$work/cross-sites"
cmp "$work/native.csv" "$work/cross.csv"
echo "$(basename "$cross"): the same files as the native build"
