#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# plot-series draws PNGs of the expected size that are not blank: a series of a few
# days with a site record, a long series named by its file, and a NetCDF station whose
# name holds characters a plotting language treats specially.
set -euo pipefail
script=$1
sites_program=$2
examples=$3
python=/usr/bin/python3
"$python" -c "import matplotlib" 2> /dev/null || { echo "python3-matplotlib is not installed"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

help=$("$script" --help)
grep -q "Usage: plot-series \[--from DATE\] \[--to DATE\] SERIES.txt" <<< "$help" || { echo "--help says: $help"; exit 1; }

printf ' 52.10  5.18\r\n' > "$dir/latit_longit.txt"
{
  for i in 1 2 3 4 5 6 7 8 9; do printf ' header line %d\r\n' "$i"; done
  printf ' 2004 12  1 336    305.7     306          0\r\n'
  printf ' 2004 12  2 337    -99.9     -99          0\r\n'
  printf ' 2004 12  3 338    301.6     301          1\r\n'
  printf ' 2004 12  4 339    299.6     299          1\r\n'
  printf ' 2005  1  1   1    314.0     314          1\r\n'
} > "$dir/timeseries.txt"
"$script" "$dir/timeseries.txt" "$dir/short.png"

# Twenty years of days, with a month of missing markers.
mkdir -p "$dir/series"
"$python" - "$dir/series/De Bilt.txt" <<'PYTHON'
import datetime, math, sys
with open(sys.argv[1], "w", newline="") as out:
    for i in range(9):
        out.write(f" header line {i + 1}\r\n")
    day = datetime.date(1980, 1, 1)
    while day.year < 2000:
        value = 320 + 40 * math.sin(day.toordinal() / 58.1) if not (day.year == 1990 and day.month == 6) else -99.9
        source = 1 if day.year >= 1990 else 0
        out.write(f" {day.year:4d} {day.month:2d} {day.day:2d} {day.timetuple().tm_yday:3d}    {value:5.1f}     {int(value):3d}          {source}\r\n")
        day += datetime.timedelta(days=1)
PYTHON
"$script" "$dir/series/De Bilt.txt" "$dir/long.png"
"$script" --from 1995-03-01 --to=1996-02-29 "$dir/series/De Bilt.txt" "$dir/year.png"

# Failures said in one line, with their status, never as a traceback.
expect_failure() {
  local status=$1 said=$2 got=0; shift 2
  "$script" "$@" > /dev/null 2> "$dir/err.txt" || got=$?
  [ "$got" -eq "$status" ] && grep -qF -- "$said" "$dir/err.txt" && ! grep -q Traceback "$dir/err.txt" ||
    { echo "plot-series $*: status $got:"; cat "$dir/err.txt"; exit 1; }
}
expect_failure 1 "has no day from 2001-01-01" --from 2001-01-01 "$dir/series/De Bilt.txt" "$dir/none.png"
expect_failure 2 "ISO date" --from 1995-13-01 "$dir/series/De Bilt.txt" "$dir/none.png"
expect_failure 2 "comes after" --from 1996-01-01 --to 1995-01-01 "$dir/series/De Bilt.txt" "$dir/none.png"
printf 'not a netcdf file' > "$dir/broken.nc"
expect_failure 1 "cannot read" "$dir/broken.nc" "De Bilt" "$dir/none.png"

if ! "$sites_program" --help | grep -q -- "--netcdf is not available" && "$python" -c "import netCDF4" 2> /dev/null; then
  printf 'name,lat,lon\n"O'"'"'Brien ""$x^2$"" 50%% {a}",52.10,5.18\n' > "$dir/sites.csv"
  "$sites_program" -q -C "$examples" "$dir/sites.csv" --netcdf "$dir/sites.nc"
  "$script" "$dir/sites.nc" "O'Brien \"\$x^2\$\" 50% {a}" "$dir/station.png"
  expect_failure 1 "has no station 'Nowhere'" "$dir/sites.nc" "Nowhere" "$dir/none.png"

  # Ground data over the series, and the relative difference.
  printf 'name,date,o3\n' > "$dir/ground.csv"
  for day in 02 03 04 05 06 07 08; do printf 'Uccle,2005-01-%s,31%s\n' "$day" "${day#0}" >> "$dir/ground.csv"; done
  "$sites_program" -q -C "$examples" "$examples/sites.csv" --netcdf "$dir/ground.nc" --ground "$dir/ground.csv" 2> /dev/null
  "$script" --ground --from 2004-12-20 "$dir/ground.nc" Uccle "$dir/ground.png"
  "$script" --difference "$dir/ground.nc" Uccle "$dir/difference.png"
  # A station is found by its name in any letter case.
  "$script" --difference "$dir/ground.nc" uCCLE "$dir/difference-any-case.png"
  # A station outside the grid says so in its title, with its grid point's distance.
  printf 'name,lat,lon\nIzana,28.31,-16.5\nDe Bilt,52.10,5.18\n' > "$dir/outside.csv"
  "$sites_program" -q -C "$examples" "$dir/outside.csv" --netcdf "$dir/outside.nc" 2> /dev/null
  title=$("$python" - "$script" "$dir/outside.nc" <<'PYTHON'
import importlib.machinery, sys
plot = importlib.machinery.SourceFileLoader("plot_series", sys.argv[1]).load_module()
print(plot.read_netcdf_station(sys.argv[2], "Izana")[3])
PYTHON
)
  [ "$title" = "Izana at 28.31N 16.50W, outside the grid, 303 km from its grid point" ] || { echo "title: $title"; exit 1; }
  # Two kinds of instrument at one station are never mixed: --instrument says which.
  printf 'name,date,o3,instrument\n' > "$dir/kinds.csv"
  for day in 02 03 04 05; do printf 'Uccle,2005-01-%s,31%s,Dobson\nUccle,2005-01-%s,32%s,Brewer\n' "$day" "${day#0}" "$day" "${day#0}" >> "$dir/kinds.csv"; done
  "$sites_program" -q -C "$examples" "$examples/sites.csv" --netcdf "$dir/kinds.nc" --ground "$dir/kinds.csv" 2> /dev/null
  expect_failure 2 "was measured by several kinds of instrument (brewer, dobson): give --instrument TYPE" --difference "$dir/kinds.nc" Uccle "$dir/none.png"
  "$script" --difference --instrument brewer "$dir/kinds.nc" Uccle "$dir/difference-brewer.png"
  expect_failure 1 "holds no ground data of filter instruments" --ground --instrument filter "$dir/kinds.nc" Uccle "$dir/none.png"
  expect_failure 1 "holds no ground data" --ground "$dir/sites.nc" "O'Brien \"\$x^2\$\" 50% {a}" "$dir/none.png"
  expect_failure 2 "need a NetCDF file" --difference "$dir/series/De Bilt.txt" "$dir/none.png"
  expect_failure 2 "give one" --ground --difference "$dir/ground.nc" Uccle "$dir/none.png"

  # The difference plot's statistics are the comparison's: four months of grid days
  # and of ground values with a drift and noise, the plot's figures against
  # --compare's row of all.
  mkdir -p "$dir/months"
  "$python" - "$dir/months" <<'PYTHON'
import datetime, math, random, sys
folder = sys.argv[1]
random.seed(7)
day = datetime.date(2003, 1, 1)
with open(f"{folder}/kavrin4_new.txt", "w", newline="") as grids, open(f"{folder}/ground.csv", "w") as ground:
    ground.write("name,date,o3\n")
    while day < datetime.date(2003, 5, 1):
        for row in range(50):
            values = " ".join(f"{300 + (row + col + day.day) % 40:3d}" for col in range(61))
            grids.write(f"{day.year:4d} {day.month:2d} {day.day:2d} {80 - row:7.3f}  {values}\r\n")
        t = (day - datetime.date(2003, 1, 1)).days
        ground.write(f"Uccle,{day.isoformat()},{310 + 0.05 * t + 6 * math.sin(t / 9) + random.gauss(0, 4):.1f}\n")
        day += datetime.timedelta(days=1)
open(f"{folder}/niwa_new.txt", "w").close()
open(f"{folder}/omi_new.txt", "w").close()
PYTHON
  printf 'name,lat,lon\nUccle,50.80,4.35\n' > "$dir/months/sites.csv"
  "$sites_program" -q -C "$dir/months" "$dir/months/sites.csv" --netcdf "$dir/months/u.nc" --ground "$dir/months/ground.csv" \
                   --compare "$dir/months/c.csv" 2> /dev/null
  plotted=$("$script" --difference "$dir/months/u.nc" Uccle "$dir/months/d.png" | head -n 1)
  "$python" - "$dir/months/c.csv" "$plotted" <<'PYTHON'
import csv, re, sys
row = next(r for r in csv.DictReader(open(sys.argv[1])) if r["subset"] == "all")
n, mean, sd, drift, stderr = re.match(r".*: n (\d+), mean (\S+) %, sd (\S+) %, drift (\S+) \+- (\S+) %/decade", sys.argv[2]).groups()
assert int(row["drift_months"]) == 4, row
assert int(n) == int(row["n"]), (n, row)
for shown, column in ((mean, "mean_rel_diff_percent"), (sd, "sd_rel_diff_percent"), (drift, "drift_percent_per_decade"), (stderr, "drift_stderr")):
    assert shown == f"{float(row[column]):.4f}", (column, shown, row[column])
PYTHON
  # The comparison's statistics against numpy's, to 1e-9 relative: the daily pairs
  # from the NetCDF file (single precision) and the ground CSV (single precision).
  "$python" - "$dir/months" <<'PYTHON'
import csv, datetime, sys
import netCDF4
import numpy as np
folder = sys.argv[1]
with netCDF4.Dataset(f"{folder}/u.nc") as data:
    days = data["time"][:]
    inter = data["o3_inter"][:, 0]
    sources = data["source"][:, 0]
    methods = data["o3_inter_method"][:, 0]
estimates = {int(t): (float(v), int(s), int(k)) for t, v, s, k in zip(days, inter, sources, methods) if not np.ma.is_masked(v)}
origin = datetime.date(1950, 1, 1)
pairs = []
for r in csv.DictReader(open(f"{folder}/ground.csv")):
    date = datetime.date.fromisoformat(r["date"])
    t = (date - origin).days
    if t in estimates:
        ground = float(np.float32(r["o3"]))
        estimate, source, method = estimates[t]
        pairs.append((date, 100.0 * (estimate - ground) / ground, source, method))

def statistics(pairs):
    relative = np.array([d for _, d, _, _ in pairs])
    months = {}
    for date, d, _, _ in pairs:
        months.setdefault(date.year * 12 + date.month - 1, []).append(d)
    keys = np.array(sorted(k for k, v in months.items() if len(v) >= 10))
    expected = {"n": len(relative), "mean_rel_diff_percent": relative.mean(), "sd_rel_diff_percent": relative.std(ddof=1),
                "median_rel_diff_percent": np.median(relative), "drift_months": len(keys)}
    if len(keys) < 3:
        return expected
    means = np.array([np.mean(months[k]) for k in keys])
    times = (keys + 0.5) / 12.0 - 1950
    slope, intercept = np.polyfit(times, means, 1)
    residuals = means - (intercept + slope * times)
    m = len(keys)
    variance = np.sum(residuals ** 2) / m
    def rho(lag):
        at = {k: e for k, e in zip(keys, residuals)}
        products = [e * at[k + lag] for k, e in at.items() if k + lag in at]
        return np.mean(products) / variance
    r1, r2 = (r + (1 + 3 * r) / m for r in (rho(1), rho(2)))
    widening = 1.0
    if r1 > 0:
        r1 = min(r1, 0.95)
        decay = min(max(r2 / r1, r1), 0.95) if r2 > 0 else r1
        widening = 1 + 2 * r1 / (1 - decay)
    stderr = np.sqrt(np.sum(residuals ** 2) / (m - 2) / np.sum((times - times.mean()) ** 2) * widening)
    expected.update({"drift_percent_per_decade": 10 * slope, "drift_stderr": 10 * stderr, "autocorrelation": rho(1)})
    return expected

# Every subset that numpy can tell apart on its own, of at least ten pairs.
subsets = {"all": lambda p: True, "model": lambda p: p[2] == 0, "satellite": lambda p: p[2] == 1, "bilinear": lambda p: p[3] == 0,
           "nearest_grid_point": lambda p: p[3] == 1, "DJF": lambda p: p[0].month in (12, 1, 2), "MAM": lambda p: p[0].month in (3, 4, 5)}
subsets.update({f"month{m:02d}": (lambda m: lambda p: p[0].month == m)(m) for m in range(1, 5)})
rows = {r["subset"]: r for r in csv.DictReader(open(f"{folder}/c.csv"))}
checked = 0
for subset, holds in subsets.items():
    held = [p for p in pairs if holds(p)]
    assert int(rows[subset]["n"]) == len(held), (subset, rows[subset]["n"], len(held))
    if len(held) < 10:
        continue
    for column, value in statistics(held).items():
        got = float(rows[subset][column])
        assert abs(got - value) <= 1e-9 * max(1.0, abs(value)), (subset, column, got, value)
    checked += 1
assert checked >= 8, checked
print(f"the comparison's statistics of {checked} subsets agree with numpy's")
PYTHON

  # Gridded products beside the merged series, and alone: each product drawn and
  # named in the legend, in the file's order; the merged series says it is merged.
  "$python" - "$script" "$dir" <<'PYTHON'
import importlib.machinery, importlib.util, sys
import netCDF4
import numpy as np
loader = importlib.machinery.SourceFileLoader("plot_series", sys.argv[1])
plot = importlib.util.module_from_spec(importlib.util.spec_from_loader("plot_series", loader))
loader.exec_module(plot)
folder = sys.argv[2]

def station_file(path, days, first_day, name, variables):
    with netCDF4.Dataset(path, "w") as data:
        data.createDimension("time", days)
        data.createDimension("station", 1)
        data.createVariable("time", "f8", ("time",))[:] = np.arange(first_day, first_day + days)
        data.createVariable("station_name", str, ("station",))[0] = name
        data.createVariable("lat", "f8", ("station",))[:] = [46.78]
        data.createVariable("lon", "f8", ("station",))[:] = [9.68]
        for variable, (kind, values) in variables.items():
            data.createVariable(variable, kind, ("time", "station"), fill_value=np.float32(9.96921e36) if kind == "f4" else -127)[:, 0] = values

# Ten days of the merged series beside two products, one with days missing; three
# years of one product alone.
ten = 320 + 5 * np.sin(np.arange(10.0))
omi = np.ma.masked_array(ten + 4, mask=[False] * 7 + [True] * 3)
station_file(f"{folder}/products.nc", 10, 20089, "De Bilt",
             {"o3_inter": ("f4", ten), "source": ("i1", [0] * 5 + [1] * 5), "o3_omi": ("f4", omi), "o3_omi_grid": ("f4", omi + 1),
              "o3_cams-2003": ("f4", ten - 6), "o3_cams-2003_grid": ("f4", ten - 5)})
years = 320 + 40 * np.sin(np.arange(1096) / 58.1)
station_file(f"{folder}/alone.nc", 1096, 20089, "Arosa", {"o3_omi": ("f4", years), "o3_omi_grid": ("f4", years + 1)})
legends = {}
plot.save = lambda figure, axes, png, scale: legends.__setitem__(png, axes.get_legend_handles_labels()[1])
for path, png in ((f"{folder}/products.nc", "beside.png"), (f"{folder}/alone.nc", "alone.png")):
    dates, values, sources, title, grounds, products = plot.read_netcdf_station(path, "De Bilt" if "products" in path else "Arosa")
    plot.plot(dates, values, sources, title, png, grounds, products)
assert legends["beside.png"] == ["merged: model", "merged: satellite", "omi", "cams-2003"], legends
assert legends["alone.png"] == ["omi"], legends
PYTHON
  "$script" "$dir/products.nc" "De Bilt" "$dir/products.png"
  # A period in which every day has data: no value masked at all.
  "$sites_program" -q -C "$examples" "$examples/sites.csv" --from 2005-01-01 --to 2005-01-08 --netcdf "$dir/every-day.nc"
  "$script" "$dir/every-day.nc" "De Bilt" "$dir/every-day.png"
  "$script" "$dir/alone.nc" Arosa "$dir/alone.png"

  # A text series of ozone_sites takes its station and coordinates from stations.csv.
  printf 'name,lat,lon\nIza\xc3\xb1a,50.80,4.35\n' > "$dir/one.csv"
  "$sites_program" -q -C "$examples" "$dir/one.csv" --text "$dir/text"
  "$python" - "$script" "$dir/text/Izaña.txt" <<'PYTHON'
import importlib.machinery, importlib.util, sys
loader = importlib.machinery.SourceFileLoader("plot_series", sys.argv[1])
module = importlib.util.module_from_spec(importlib.util.spec_from_loader("plot_series", loader))
loader.exec_module(module)
assert module.text_series_title(sys.argv[2]) == "Izaña at 50.80N 4.35E", module.text_series_title(sys.argv[2])
PYTHON
fi

for png in "$dir"/*.png; do
  "$python" - "$png" <<'PYTHON'
import sys
import matplotlib.image
image = matplotlib.image.imread(sys.argv[1])
assert image.shape[:2] == (450, 1000), (sys.argv[1], image.shape)
colours = {tuple(pixel) for row in image[::5, ::5] for pixel in row}
assert len(colours) > 20, (sys.argv[1], "blank", len(colours))
PYTHON
done
echo "plot-series drew $(ls "$dir"/*.png | wc -l) pictures"
