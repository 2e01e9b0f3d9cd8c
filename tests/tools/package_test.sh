#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# `cpack -G DEB` makes a package that holds both programs, their gzipped manual
# pages, the plot and report scripts and the README; unpacked, the programs run and the pages
# render without a warning.
set -euo pipefail
cpack=$1
build=$2
version=$3
for tool in dpkg-deb groff; do
  command -v "$tool" > /dev/null || { echo "$tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && "$cpack" -G DEB -B "$work" > "$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
package=$(ls "$work"/ozone-series_"$version"_*.deb)
contents=$(dpkg-deb -c "$package")
for file in usr/bin/ozone_series usr/bin/ozone_sites usr/bin/ozone-plot-series usr/bin/ozone-validation-report \
            usr/share/man/man1/ozone_series.1.gz usr/share/man/man1/ozone_sites.1.gz usr/share/man/man1/ozone-plot-series.1.gz \
            usr/share/man/man1/ozone-validation-report.1.gz \
            usr/share/doc/ozone-series/README.md usr/share/doc/ozone-series/LICENSE usr/share/doc/ozone-series/copyright; do
  grep -q " \./$file\$" <<< "$contents" || { echo "the package lacks $file"; echo "$contents"; exit 1; }
done
[ "$(dpkg-deb -f "$package" Version)" = "$version" ] || { echo "the package is not version $version"; exit 1; }
dpkg-deb -f "$package" Suggests | grep -q python3-matplotlib || { echo "matplotlib is not suggested"; exit 1; }
dpkg-deb -f "$package" Description | grep -q "License: Apache-2.0" || { echo "the description names no licence"; exit 1; }

root="$work/root"
dpkg-deb -x "$package" "$root"
grep -q "^License: Apache-2.0" "$root/usr/share/doc/ozone-series/copyright" || { echo "the copyright file names no licence"; exit 1; }
# Every picture the README links is there beside it.
for picture in $(grep -o '(doc/[^)]*\.png)' "$root/usr/share/doc/ozone-series/README.md" | tr -d '()'); do
  [ -s "$root/usr/share/doc/ozone-series/$picture" ] || { echo "the README links $picture, which is not installed"; exit 1; }
done
for program in ozone_series ozone_sites; do
  shown=$("$root/usr/bin/$program" --version)
  [ "$shown" = "$program $version" ] || { echo "$program --version says: $shown"; exit 1; }
done
for page in ozone_series ozone_sites ozone-plot-series ozone-validation-report; do
  warnings=$(zcat "$root/usr/share/man/man1/$page.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || { echo "$page.1: $warnings"; exit 1; }
done
if grep -q " \./usr/lib/ozone-series/ozone_sites_netcdf.so\$" <<< "$contents"; then
  dpkg-deb -f "$package" Depends | grep -q libnetcdf || { echo "the NetCDF library is not a dependency"; exit 1; }
  examples=$(cd "$(dirname "$0")/../../examples" && pwd)
  "$root/usr/bin/ozone_sites" --quiet -C "$examples" "$examples/sites.csv" --netcdf "$work/sites.nc" \
    || { echo "the unpacked ozone_sites cannot write NetCDF"; exit 1; }
fi
echo "$(basename "$package"): $(grep -c . <<< "$contents") entries"
