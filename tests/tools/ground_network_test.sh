#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A small network as users hold it: a spreadsheet's station list with WOUDC ids and
# GAW codes, one extended CSV per station and year in a folder (comments, a byte
# order mark), a Dobson and a Brewer at one station, a master file with stripped
# records and negative values. The comparison's pairs are checked against pandas,
# which reads the same files on its own.
set -euo pipefail
program=$1
examples=$2
python=/usr/bin/python3
[ -x "$python" ] && "$python" -c "import pandas, netCDF4" 2> /dev/null || { echo "python3-pandas or python3-netcdf4 is missing"; exit 77; }
if "$program" --help | grep -q -- "--netcdf is not available"; then echo "ozone_sites was built without NetCDF"; exit 77; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$python" - "$work" <<'PYTHON'
import datetime, os, sys
work = sys.argv[1]
days = [datetime.date(2004, 12, 1) + datetime.timedelta(days=i) for i in range(45)]
with open(os.path.join(work, "stations.csv"), "w", encoding="utf-8-sig", newline="") as f:
    f.write("Name;Breite;L\u00e4nge;WOUDC ID;GAW ID\r\nDe Bilt;52,10;5,18;315;\r\nUccle;50,80;4,35;053;UCC\r\n"
            "Hohenpeissenberg;47,80;11,02;;HPB\r\n")

def extended(path, station, gaw, instrument, values):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8-sig") as f:
        f.write(f"* written by the station's software\n\n#CONTENT\nClass,Category,Level,Form\nWOUDC,TotalOzone,1.0,1\n"
                f"#PLATFORM\nType,ID,Name,Country,GAW_ID\nSTN,{station},x,y,{gaw}\n"
                f"#INSTRUMENT\nName,Model,Number\n{instrument},x,1\n#DAILY\nDate,WLCode,ObsCode,ColumnO3\n")
        for day, value in values:
            f.write(f"{day.isoformat()},,DS,{value}\n")

for year in (2004, 2005):
    kept = [d for d in days if d.year == year]
    extended(f"{work}/archive/053/dobson/{year}.csv", "053", "UCC", "Dobson", [(d, 300 + d.day) for d in kept])
    extended(f"{work}/archive/053/brewer/{year}.csv", "053", "UCC", "Brewer", [(d, 320 + d.day % 7) for d in kept])
    # Linked by its GAW code alone: the list gives Hohenpeissenberg no WOUDC id.
    extended(f"{work}/archive/099/{year}.csv", "099", "HPB", "Dobson", [(d, 310 + d.day % 5) for d in kept])
with open(os.path.join(work, "master.txt"), "w") as f:
    for d in days:
        record = f"315{d.year:04d}{d.month:02d}{d.day:02d}  0500{290 + d.day % 9:3d}    3  40"
        f.write(record.rstrip() + "\n")  # trailing blanks stripped, as editors do
        f.write(f"315{d.year:04d}{d.month:02d}{d.day:02d}  0502 -1    3  40\n")  # no measurement
PYTHON

"$program" -q -C "$examples" "$work/stations.csv" --ground "$work/archive" --ground "$work/master.txt" --csv "$work/series.csv" \
           --netcdf "$work/series.nc" --compare "$work/compare.csv" 2> "$work/err"
grep -q "45 ground values of 0 or below are no measurement" "$work/err" || { cat "$work/err"; exit 1; }

"$python" - "$work" <<'PYTHON'
import datetime, glob, os, sys
import netCDF4
import numpy as np
import pandas as pd
work = sys.argv[1]

# The ground values read independently: (station, instrument, date, o3).
rows = []
for path in glob.glob(f"{work}/archive/**/*.csv", recursive=True):
    lines = open(path, encoding="utf-8-sig").read().splitlines()
    station = lines[lines.index("#PLATFORM") + 2].split(",")
    instrument = lines[lines.index("#INSTRUMENT") + 2].split(",")[0].lower()
    for line in lines[lines.index("#DAILY") + 2:]:
        date, _, _, o3 = line.split(",")
        rows.append((station[1].lstrip("0"), station[4], instrument, date, float(o3)))
for line in open(f"{work}/master.txt"):
    record = line.rstrip("\n").ljust(29)
    o3 = int(record[17:20])
    if o3 > 0:
        kind = {"1": "brewer", "3": "dobson", "4": "dobson"}[record[23:25].strip()]
        rows.append((record[0:3].lstrip("0"), "", kind, f"{record[3:7]}-{record[7:9]}-{record[9:11]}", float(o3)))
ground = pd.DataFrame(rows, columns=["id", "gaw", "instrument", "date", "o3"])
listed = pd.DataFrame({"name": ["De Bilt", "Uccle", "Hohenpeissenberg"], "id": ["315", "53", ""], "gaw": ["", "UCC", "HPB"]})
by_id = ground.merge(listed[listed.id != ""][["name", "id"]], on="id")
by_gaw = ground[ground.gaw != ""].merge(listed[listed.gaw != ""][["name", "gaw"]], on="gaw")
linked = pd.concat([by_id, by_gaw]).drop_duplicates(subset=["name", "instrument", "date", "o3", "id"])
daily = linked.groupby(["name", "instrument", "date"], as_index=False).o3.mean()
# The means are stored as single precision, as the files hold them.
daily["o3"] = daily.o3.astype("float32").astype("float64")

# The estimates as the NetCDF file stores them, single precision.
with netCDF4.Dataset(f"{work}/series.nc") as data:
    names = [str(name) for name in data["station_name"][:]]
    o3_inter = data["o3_inter"][:]
    origin = datetime.date(1950, 1, 1)
    estimates = [(names[s], (origin + datetime.timedelta(days=int(t))).isoformat(), float(o3_inter[i, s]))
                 for i, t in enumerate(data["time"][:]) for s in range(len(names)) if not np.ma.is_masked(o3_inter[i, s])]
series = pd.DataFrame(estimates, columns=["name", "date", "o3_inter"])
pairs = daily.merge(series, on=["name", "date"])
pairs["difference"] = pairs.o3_inter - pairs.o3
expected = pairs.groupby(["name", "instrument"]).agg(n=("difference", "size"), mean_diff_du=("difference", "mean"),
                                                   first=("date", "min"), last=("date", "max")).reset_index()

compared = pd.read_csv(f"{work}/compare.csv", dtype={"id": str})
compared = compared[compared.subset == "all"]
assert sorted(zip(compared.name, compared.instrument)) == sorted(zip(expected.name, expected.instrument)), (compared, expected)
assert set(compared.instrument) == {"dobson", "brewer"}, compared.instrument
for row in expected.itertuples():
    got = compared[(compared.name == row.name) & (compared.instrument == row.instrument)].iloc[0]
    assert got.n == row.n, (row, got)
    assert abs(got.mean_diff_du - row.mean_diff_du) <= 1e-9 * abs(row.mean_diff_du), (row, got.mean_diff_du)
    assert (got["first"], got["last"]) == (row.first, row.last), (row, got)
# The Dobson and the Brewer of Uccle stand apart in the CSV too, never one mean.
header = open(f"{work}/series.csv").readline().strip().split(",")
assert header[-2:] == ["ground_o3_dobson", "ground_o3_brewer"], header
print("network checked:", len(pairs), "pairs of", len(expected), "stations and instruments")
PYTHON
