#!/usr/bin/env bash
# Debian's own xarray and pandas read the outputs of ozone_sites as they are: time as
# datetime64, missing values as NaN; udunits-2 parses the ozone unit.
set -euo pipefail
program=$1
examples=$2
python=/usr/bin/python3
[ -x "$python" ] && "$python" -c "import xarray, pandas, netCDF4" 2> /dev/null || { echo "python3-xarray, python3-pandas or python3-netcdf4 is missing"; exit 77; }
if "$program" --help | grep -q -- "--netcdf is not available"; then echo "ozone_sites was built without NetCDF"; exit 77; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$program" --quiet -C "$examples" "$examples/sites.csv" --netcdf "$work/sites.nc" --csv "$work/sites.csv"
"$python" - "$work/sites.nc" "$work/sites.csv" <<'PYTHON'
import sys
import numpy as np
import pandas as pd
import xarray as xr

ds = xr.open_dataset(sys.argv[1])
assert ds.attrs["Conventions"] == "CF-1.8" and ds.attrs["featureType"] == "timeSeries", ds.attrs
assert np.issubdtype(ds.time.dtype, np.datetime64), ds.time.dtype
assert ds.time.values[0] == np.datetime64("1950-01-01"), ds.time.values[0]
assert ds.station_name.attrs["cf_role"] == "timeseries_id"
names = [str(n) for n in ds.station_name.values]
assert names[0] == "De Bilt" and "Hradec Kralove, CZ" in names, names
assert ds.lat.attrs["units"] == "degrees_north" and ds.lon.attrs["units"] == "degrees_east"
assert abs(float(ds.lat[0]) - 52.10) < 1e-5, float(ds.lat[0])
o3 = ds.o3_inter.isel(station=0)
assert o3.dtype == np.float32, o3.dtype
assert np.isnan(o3.sel(time="1950-01-01")), "a day without data is NaN"
assert float(o3.sel(time="2004-12-05")) > 100, "the example has model data there"
assert int(ds.source.isel(station=0).sel(time="2005-01-01")) == 1, "second satellite days are satellite"
assert ds.o3_inter.encoding["chunksizes"] == (1, ds.sizes["time"]), ds.o3_inter.encoding
assert ds.o3_inter.encoding["zlib"] and ds.o3_inter.encoding["shuffle"], ds.o3_inter.encoding

table = pd.read_csv(sys.argv[2], parse_dates=["date"])
assert list(table.columns) == ["name", "date", "o3_inter", "o3_grid", "source"], table.columns
assert np.issubdtype(table.date.dtype, np.datetime64), table.date.dtype
debilt = table[table.name == "De Bilt"].set_index("date")
assert np.isnan(debilt.o3_inter["1950-01-01"]), "missing is an empty field"
assert abs(debilt.o3_inter["2004-12-05"] - float(o3.sel(time="2004-12-05"))) < 0.05

# The README's way to one station.
by_name = xr.open_dataset(sys.argv[1]).swap_dims(station="station_name")
assert by_name.o3_inter.sel(station_name="De Bilt").equals(by_name.o3_inter.isel(station_name=0))
PYTHON

if command -v udunits2 > /dev/null; then
  units=$("$python" -c "import xarray as xr; print(xr.open_dataset('$work/sites.nc').o3_inter.attrs['units'])")
  udunits2 -H "$units" -W "mol/m2" > /dev/null || { echo "udunits-2 cannot read the unit '$units'"; exit 1; }
fi
echo "xarray and pandas read the NetCDF and CSV outputs"
