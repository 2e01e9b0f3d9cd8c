#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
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
# A list as spreadsheets export it: identifiers with leading zeros, units in headers,
# empty columns at the end of each row.
printf 'name,station_id,Country,lat,lon,Altitude (m),2nd id,source,WMO,Temp [K],,\nDe Bilt,6260,NL,52.10,5.18,1.9,a,x,06260,280.5,,\nUccle,06447,BE,50.80,4.35,,7,y,6447,,,\nIzana,60,ES,28.31,-16.5,2373,b,z,+60018,290,,\n' > "$work/meta.csv"
"$program" --quiet -C "$examples" "$work/meta.csv" --netcdf "$work/meta.nc" 2> "$work/meta.err"
grep -q "the list's column 'source' is stored as the NetCDF variable 'source_2'" "$work/meta.err"
grep -q "line 4: 'Izana' (28.31, -16.5) lies outside the grid" "$work/meta.err"
"$python" - "$work/sites.nc" "$work/sites.csv" "$work/meta.nc" <<'PYTHON'
import sys
import numpy as np
import pandas as pd
import xarray as xr

ds = xr.open_dataset(sys.argv[1])
assert ds.attrs["Conventions"] == "CF-1.8, ACDD-1.3" and ds.attrs["featureType"] == "timeSeries", ds.attrs
for name in ("date_created", "program", "history", "source", "geospatial_lat_min", "geospatial_lat_max", "geospatial_lon_min",
             "geospatial_lon_max", "time_coverage_start", "time_coverage_end"):
    assert name in ds.attrs, name
assert ds.attrs["time_coverage_start"] == "1950-01-01" and ds.attrs["time_coverage_end"] == str(ds.time.values[-1])[:10], ds.attrs
assert ds.attrs["geospatial_lat_min"] == float(ds.lat.min()) and ds.attrs["geospatial_lon_max"] == float(ds.lon.max()), ds.attrs
assert ds.attrs["program"].startswith("ozone_sites "), ds.attrs["program"]
assert ds.o3_inter.dims == ("time", "station"), ds.o3_inter.dims
for name in ("o3_inter", "o3_grid"):
    assert ds[name].attrs["standard_name"] == "atmosphere_mole_content_of_ozone", ds[name].attrs
assert ds.o3_inter.attrs["ancillary_variables"] == "o3_inter_method"
assert ds.o3_inter_method.attrs["flag_meanings"] == "bilinear nearest_grid_point", ds.o3_inter_method.attrs
method = ds.o3_inter_method.isel(station=0)
assert (np.isnan(method) == np.isnan(ds.o3_inter.isel(station=0))).all(), "a method exactly where o3_inter is"
assert np.isnan(ds.source.isel(station=0).sel(time="1950-01-01")), "no source where no value"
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
# Chunks of days by stations: a few stations share one chunk of 64 KiB of floats.
assert ds.o3_inter.encoding["chunksizes"] == (65536 // 4 // ds.sizes["station"], ds.sizes["station"]), ds.o3_inter.encoding
assert ds.o3_inter.encoding["zlib"] and ds.o3_inter.encoding["shuffle"], ds.o3_inter.encoding

table = pd.read_csv(sys.argv[2], parse_dates=["date"])
assert list(table.columns) == ["name", "date", "o3_inter", "o3_grid", "source", "o3_inter_method"], table.columns
assert np.issubdtype(table.date.dtype, np.datetime64), table.date.dtype
debilt = table[table.name == "De Bilt"].set_index("date")
assert np.isnan(debilt.o3_inter["1950-01-01"]), "missing is an empty field"
assert abs(debilt.o3_inter["2004-12-05"] - float(o3.sel(time="2004-12-05"))) < 0.05

# The README's way to one station.
by_name = xr.open_dataset(sys.argv[1]).swap_dims(station="station_name")
assert by_name.o3_inter.sel(station_name="De Bilt").equals(by_name.o3_inter.isel(station_name=0))

# The list's other columns, with their types.
meta = xr.open_dataset(sys.argv[3])
assert [str(v) for v in meta.station_id.values] == ["6260", "06447", "60"], "identifiers keep their digits"
assert [str(v) for v in meta.WMO.values] == ["06260", "6447", "+60018"], "identifiers keep their digits"
assert np.isnan(meta.altitude.values).tolist() == [False, True, False] and float(meta.altitude[0]) == 1.9, meta.altitude
assert meta.altitude.attrs["standard_name"] == "surface_altitude" and meta.altitude.attrs["units"] == "m", meta.altitude.attrs
assert meta.altitude.attrs["long_name"] == "Altitude (m)", meta.altitude.attrs
assert meta.Temp.attrs["units"] == "K" and float(meta.Temp[0]) == 280.5, meta.Temp
assert "altitude" in meta.coords or "altitude" in meta.data_vars
assert not [name for name in meta.variables if name.rstrip("_0123456789") == "column"], "empty columns are left out"
# Coordinates as typed, and the grid point behind o3_grid with its distance, on a
# sphere of 6371 km by the spherical law of cosines.
assert meta.lat.dtype == np.float64 and list(meta.lat.values) == [52.10, 50.80, 28.31], meta.lat
assert list(meta.lon.values) == [5.18, 4.35, -16.5], meta.lon
assert list(meta.grid_lat.values) == [52.0, 51.0, 31.0] and list(meta.grid_lon.values) == [5.0, 4.0, -16.0]
for lat, lon, glat, glon, km in zip(meta.lat.values, meta.lon.values, meta.grid_lat.values, meta.grid_lon.values, meta.grid_distance.values):
    p1, p2, dl = np.radians(lat), np.radians(glat), np.radians(glon - lon)
    expected = 6371.0 * np.arccos(np.sin(p1) * np.sin(p2) + np.cos(p1) * np.cos(p2) * np.cos(dl))
    assert abs(km - expected) < 1e-6, (km, expected)
assert abs(float(meta.grid_distance[0]) - 16.59) < 0.01, "De Bilt lies 16.6 km from 52N 5E"
assert meta.grid_distance.attrs["units"] == "km"
assert [str(v) for v in meta.Country.values] == ["NL", "BE", "ES"], meta.Country
assert list(meta.outside_grid.values) == [0, 0, 1], meta.outside_grid
assert meta.Country.attrs["long_name"] == "Country" and meta.column_2nd_id.attrs["long_name"] == "2nd id", meta.variables
assert [str(v) for v in meta.column_2nd_id.values] == ["a", "7", "b"], meta.column_2nd_id
assert meta.source_2.attrs["long_name"] == "source", meta.variables
PYTHON

if command -v udunits2 > /dev/null; then
  units=$("$python" -c "import xarray as xr; print(xr.open_dataset('$work/sites.nc').o3_inter.attrs['units'])")
  udunits2 -H "$units" -W "mol/m2" > /dev/null || { echo "udunits-2 cannot read the unit '$units'"; exit 1; }
fi
if command -v ncdump > /dev/null; then
  header=$(ncdump -h "$work/sites.nc")
  for attribute in ':Conventions = "CF-1.8, ACDD-1.3"' ':date_created = ' ':program = "ozone_sites ' ':geospatial_lat_min = ' \
                   ':geospatial_lon_max = ' ':time_coverage_start = "1950-01-01"' ':time_coverage_end = ' 'time = UNLIMITED' \
                   'float o3_inter(time, station)' 'o3_inter:standard_name = "atmosphere_mole_content_of_ozone"' \
                   'byte o3_inter_method(time, station)'; do
    grep -qF -- "$attribute" <<< "$header" || { echo "ncdump -h shows no $attribute"; exit 1; }
  done
fi
# A user adds to a copy of the file: netCDF4 in append mode, xarray's to_netcdf
# with mode "a"; both additions, and the file's own values, read back.
cp "$work/sites.nc" "$work/mine.nc"
chmod u+w "$work/mine.nc"
"$python" - "$work/mine.nc" "$work/sites.nc" <<'PYTHON'
import sys
import netCDF4
import numpy as np
import xarray as xr

with netCDF4.Dataset(sys.argv[1], "a") as data:
    data.createVariable("my_flag", "i1", ("station",))[:] = np.arange(data.dimensions["station"].size)
    data.comment = "checked by hand"
with xr.open_dataset(sys.argv[1]) as opened:
    added = xr.Dataset({"my_mean": opened.o3_inter.mean("time")})
added.to_netcdf(sys.argv[1], mode="a")
with xr.open_dataset(sys.argv[1]) as mine, xr.open_dataset(sys.argv[2]) as original:
    assert list(mine.my_flag.values) == list(range(mine.sizes["station"])) and mine.attrs["comment"] == "checked by hand"
    assert np.allclose(mine.my_mean.values, original.o3_inter.mean("time").values)
    assert mine.o3_inter.equals(original.o3_inter)
PYTHON
echo "xarray and pandas read the NetCDF and CSV outputs; netCDF4 and xarray add to them"
