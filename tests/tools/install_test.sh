#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# cmake --install puts the programs in bin/, their manual pages in share/man/man1/
# and, when it was built, the NetCDF module where the installed ozone_sites finds it.
set -euo pipefail
build=$1
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
for program in ozone_series ozone_sites; do
  [ -x "$prefix/bin/$program" ] || { echo "missing bin/$program"; exit 1; }
  [ -s "$prefix/share/man/man1/$program.1.gz" ] || { echo "missing share/man/man1/$program.1.gz"; exit 1; }
done
for tool in ozone-plot-series ozone-validation-report; do
  [ -x "$prefix/bin/$tool" ] && [ -s "$prefix/share/man/man1/$tool.1.gz" ] || { echo "missing bin/$tool or its manual page"; exit 1; }
done
# The installed report finds the plot script beside it.
if /usr/bin/python3 -c "import matplotlib, netCDF4" 2> /dev/null; then
  "$prefix/bin/ozone-validation-report" --help | grep -q "Usage: ozone-validation-report" || { echo "the installed report does not run"; exit 1; }
fi
for file in README.md LICENSE copyright $(grep -o '(doc/[^)]*\.png)' "$prefix/share/doc/ozone-series/README.md" | tr -d '()'); do
  [ -s "$prefix/share/doc/ozone-series/$file" ] || { echo "missing share/doc/ozone-series/$file"; exit 1; }
done
if [ -e "$build/ozone_sites_netcdf.so" ]; then
  "$prefix/bin/ozone_sites" --quiet -C "$examples" "$examples/sites.csv" --netcdf "$prefix/sites.nc" \
    || { echo "the installed ozone_sites cannot write NetCDF"; exit 1; }
  [ -s "$prefix/sites.nc" ] || { echo "no NetCDF file"; exit 1; }
fi
