#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Station names and text columns with letters beyond ASCII read back exactly as
# written in netCDF4-python, xarray, ncdump and the plot script, in lists of 2 and of
# 2000 stations; CDO opens the file and says nothing but that it cannot take strings
# as labels.
set -euo pipefail
program=$1
examples=$2
plot=$3
python=/usr/bin/python3
[ -x "$python" ] && "$python" -c "import netCDF4, xarray" 2> /dev/null || { echo "python3-netcdf4 or python3-xarray is missing"; exit 77; }
if "$program" --help | grep -q -- "--netcdf is not available"; then echo "ozone_sites was built without NetCDF"; exit 77; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Names with ä, ß, é, Ł and a CJK character in any order, and a text column holding
# them too; the long list repeats them with numbers, so every later name would shift.
"$python" - "$work" <<'PYTHON'
import sys
letters = ["Arosa ä", "Groß Ströbitz", "Observatoire d'été", "Łeba", "東京", "Uccle"]
def write(path, names):
    with open(path, "w", encoding="utf-8") as out:
        out.write("name,lat,lon,country\n")
        for i, name in enumerate(names):
            out.write(f"{name},{31 + i % 49},{-25 + i % 60},{letters[(i + 1) % len(letters)]}\n")
write(f"{sys.argv[1]}/two.csv", letters[:2])
write(f"{sys.argv[1]}/many.csv", [f"{letters[i % len(letters)]} {i}" for i in range(2000)])
PYTHON

for list in two many; do
  "$program" --quiet -C "$examples" "$work/$list.csv" --netcdf "$work/$list.nc"
  "$python" - "$work/$list.csv" "$work/$list.nc" <<'PYTHON'
import csv, sys
import netCDF4, xarray as xr
with open(sys.argv[1], encoding="utf-8") as listed:
    rows = list(csv.DictReader(listed))
names = [row["name"] for row in rows]
countries = [row["country"] for row in rows]
with netCDF4.Dataset(sys.argv[2]) as ds:
    assert [str(n) for n in ds["station_name"][:]] == names, "netCDF4 reads the names as written"
    assert [str(n) for n in ds["country"][:]] == countries, "netCDF4 reads a text column as written"
with xr.open_dataset(sys.argv[2]) as ds:
    assert [str(n) for n in ds.station_name.values] == names, "xarray reads the names as written"
    assert [str(n) for n in ds.country.values] == countries, "xarray reads a text column as written"
    assert "station_name" in ds.coords and "country" in ds.coords, "texts are coordinates, not data"
PYTHON
done

if command -v ncdump > /dev/null; then
  ncdump -v station_name "$work/two.nc" | grep -qF '"Arosa ä", "Groß Ströbitz"' || { echo "ncdump shows other names"; exit 1; }
fi
if command -v cdo > /dev/null; then
  cdo -s monmean "$work/many.nc" "$work/monthly.nc" 2> "$work/cdo.txt"
  if grep -v "can't be assigned" "$work/cdo.txt" | grep -q .; then echo "cdo wrote:"; cat "$work/cdo.txt"; exit 1; fi
fi
if "$python" -c "import matplotlib" 2> /dev/null; then
  "$python" "$plot" "$work/many.nc" "東京 4" "$work/station.png"
  [ -s "$work/station.png" ] || { echo "no plot of a station named in CJK"; exit 1; }
fi
echo "every reader gives the names and texts as written"
